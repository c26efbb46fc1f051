#pragma once

#include "onboarding/OnboardingServices.h"

#include <QWidget>
#include <functional>

namespace velmo {

class OnboardingView;

// The guide's window: 700 by 620 (less on a smaller screen, the guide's page scrolling inside), titled "Welcome to
// Velmo", with only a close button. However the guide ends it records "onboardingVersion" = 1 first and then calls
// `onFinish` exactly once: true after "Open Velmo", false for any other close. Escape presses Back and never closes;
// Return (and Ctrl+Return) presses the main button unless a command button has the keyboard. GUI thread.
class OnboardingWindow final : public QWidget {
    Q_OBJECT
public:
    static inline const QString versionKey = QStringLiteral("onboardingVersion");
    static constexpr int version = 1;
    static constexpr QSize windowSize { 700, 620 };
    // What the window keeps clear of each edge of the work area for the window manager's frame and title.
    static constexpr QSize frameRoom { 8, 24 };
    // The window's size in a work area: the guide's size, or less where the work area is smaller.
    static QSize fittedSize(const QRect& available);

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
    // Sizes the window to the screen it is on and centres it there.
    void fitToScreen();

    SettingsStore& m_defaults;
    std::function<void(bool)> m_onFinish;
    bool m_finished = false;
    OnboardingView* m_view;
};

} // namespace velmo
