#pragma once

#include "onboarding/OnboardingServices.h"
#include "platform/Scheduler.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace velmo {

class OnboardingChoice;

// The preferences step's choices, each taking effect the moment it is made: open at login, reminders, saving
// screenshots (the folder is asked for the first time) and link previews. Whether reminders can be shown is
// asked again once a second while the page shows. GUI thread.
class OnboardingPreferencesVisual final : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingPreferencesVisual(OnboardingServices services, QWidget* parent = nullptr);
    ~OnboardingPreferencesVisual() override;

    static inline const QString loginDetail = QStringLiteral("Your history keeps up from the moment you log in.");
    static inline const QString remindersDetail = QStringLiteral("Bring an item back at the time you choose.");
    static inline const QString screenshotsDetail
        = QStringLiteral("New screenshots land in your history, ready to paste.");
    static inline const QString linksDetail
        = QStringLiteral("Shows page titles and pictures, fetched from the linked site.");

    OnboardingChoice* loginChoice() const { return m_login; }
    OnboardingChoice* remindersChoice() const { return m_reminders; }
    OnboardingChoice* screenshotsChoice() const { return m_screenshots; }
    OnboardingChoice* linkPreviewsChoice() const { return m_links; }
    bool notificationsAllowed() const { return m_notificationsAllowed; }
    QSize sizeHint() const override { return QSize(440, 292); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Asks whether reminders can be shown, now and once a second while shown.
    void pollReminders();
    void setOpenAtLogin(bool on);
    void setReminders(bool on);
    void setScreenshots(bool on);
    // Makes a change of the settings: empty when it was saved, else the sentence the choice shows instead of its
    // detail (the switch shows the stored value again).
    QString written(const std::function<void()>& change);
    void refresh();

    OnboardingServices m_services;
    OnboardingChoice* m_login;
    OnboardingChoice* m_reminders;
    OnboardingChoice* m_screenshots;
    OnboardingChoice* m_links;
    bool m_openAtLogin = false;
    QString m_loginNote;
    QString m_screenshotsNote;
    QString m_linksNote;
    QString m_writeFailure;
    bool m_notificationsAllowed = false;
    bool m_remindersRefused = false;
    Scheduler::TaskId m_poll = 0;
};

} // namespace velmo
