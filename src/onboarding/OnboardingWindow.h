#pragma once

#include "onboarding/OnboardingServices.h"

#include <QWidget>
#include <functional>

namespace velmo {

class OnboardingView;

// The guide's window: 700 by 620, titled "Welcome to Velmo", with only a close button. However the guide
// ends it records "onboardingVersion" = 1 first and then calls `onFinish` exactly once: true after "Open
// Velmo", false for any other close. Escape presses Back and never closes; Return (and Ctrl+Return) presses the
// main button unless a command button has the keyboard.
// GUI thread.
class OnboardingWindow final : public QWidget {
    Q_OBJECT
public:
    static inline const QString versionKey = QStringLiteral("onboardingVersion");
    static constexpr int version = 1;
    static constexpr QSize windowSize { 700, 620 };

    OnboardingWindow(
        OnboardingServices services, std::function<void(bool openTray)> onFinish, QWidget* parent = nullptr);

    OnboardingView* view() const { return m_view; }
    bool finished() const { return m_finished; }
    // Shows the window in front, or brings it to front when it is already shown.
    void present();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void finish(bool openTray);
    void recordSeen();

    SettingsStore& m_defaults;
    std::function<void(bool)> m_onFinish;
    bool m_finished = false;
    OnboardingView* m_view;
};

} // namespace velmo
