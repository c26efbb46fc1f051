/*
 * Turns four switches into changes of settings and services that act at once. Each click makes its
 * change, keeps the note that came back, if there is one, and leads to refresh(), which sets every
 * switch and detail text from the state held here and in the preferences. Changes of the
 * preferences made elsewhere come in through the same refresh(). Showing the page starts a
 * question about reminders that repeats each second until the page is hidden. While a reply about
 * reminders or the screenshot folder is awaited, the switch stays at its last known state.
 */
#include "onboarding/OnboardingPreferencesVisual.h"

#include "app/prefs/Preferences.h"
#include "onboarding/OnboardingChoice.h"
#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"
#include "platform/SettingsStore.h"
#include "theme/VelmoSwitch.h"

#include <QVBoxLayout>

namespace velmo {

OnboardingPreferencesVisual::OnboardingPreferencesVisual(OnboardingServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_login(new OnboardingChoice(QStringLiteral("Open at login"), loginDetail, this))
    , m_reminders(new OnboardingChoice(QStringLiteral("Reminders"), remindersDetail, this))
    , m_screenshots(new OnboardingChoice(QStringLiteral("Save screenshots"), screenshotsDetail, this))
    , m_links(new OnboardingChoice(QStringLiteral("Link previews"), linksDetail, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // 22 between the choices, down to 10 where a longer note (a refused reminder's explanation) needs the room:
    // the gaps give way before any text is cut.
    column->setSpacing(5);
    for (OnboardingChoice* choice : { m_login, m_reminders, m_screenshots, m_links }) {
        // The column's own spacing stands on both sides of a spacer: 5 + 12 + 5 makes the 22, and
        // a spacer squeezed to 0 leaves 5 + 5.
        if (choice != m_login)
            column->addSpacerItem(new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Preferred));
        column->addWidget(choice);
    }
    column->addStretch(1);
    setFixedWidth(440);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    // Read once, here: refresh() shows this flag and does not ask the service again.
    m_openAtLogin = m_services.openAtLogin && m_services.openAtLogin();
    // clicked comes from the user's action and not from setChecked(), so refresh() can set the
    // switches without running these handlers.
    connect(m_login->toggle(), &QAbstractButton::clicked, this, &OnboardingPreferencesVisual::setOpenAtLogin);
    connect(m_reminders->toggle(), &QAbstractButton::clicked, this, &OnboardingPreferencesVisual::setReminders);
    connect(m_screenshots->toggle(), &QAbstractButton::clicked, this, &OnboardingPreferencesVisual::setScreenshots);
    connect(m_links->toggle(), &QAbstractButton::clicked, this, [this](bool on) {
        m_linksNote = written([&] { m_services.prefs.shelf().setLinkPreviews(on); });
        refresh();
    });
    // Only records the reason. written() looks at it as soon as its change returns, so a failure
    // has to be signalled during the change to reach the note.
    connect(&m_services.defaults, &SettingsStore::writeFailed, this,
        [this](const QString&, const QString& reason) { m_writeFailure = reason; });
    connect(&m_services.prefs, &Preferences::changed, this, &OnboardingPreferencesVisual::refresh);
    refresh();
}

OnboardingPreferencesVisual::~OnboardingPreferencesVisual() { m_services.scheduler.cancel(m_poll); }

void OnboardingPreferencesVisual::showEvent(QShowEvent*) { pollReminders(); }

void OnboardingPreferencesVisual::hideEvent(QHideEvent*)
{
    m_services.scheduler.cancel(m_poll);
    m_poll = 0;
}

void OnboardingPreferencesVisual::pollReminders()
{
    m_services.scheduler.cancel(m_poll);
    m_poll = 0;
    if (!m_services.authorizeReminders)
        return;
    whenSettled(m_services.authorizeReminders(), this, [this](bool allowed) {
        m_notificationsAllowed = allowed;
        // A yes takes back an earlier refusal. A no leaves the flag alone, so the explanation
        // appears only after the user has turned the switch on and been refused.
        if (allowed)
            m_remindersRefused = false;
        refresh();
    });
    // The second runs from the asking, not from the reply, so a slow reply does not hold up the
    // next question.
    m_poll = m_services.scheduler.after(std::chrono::seconds(1), this, [this] {
        m_poll = 0;
        if (isVisible())
            pollReminders();
    });
}

void OnboardingPreferencesVisual::setOpenAtLogin(bool on)
{
    m_openAtLogin = on;
    if (m_services.setOpenAtLogin) {
        // The service's answer wins over the click: asked for on and answering false with a note,
        // it leaves the switch off and the note in place of the detail.
        const auto [now, note] = m_services.setOpenAtLogin(on);
        m_openAtLogin = now;
        m_loginNote = note;
    }
    refresh();
}

void OnboardingPreferencesVisual::setReminders(bool on)
{
    if (!on || !m_services.authorizeReminders) {
        m_notificationsAllowed = false;
        m_remindersRefused = false;
        refresh();
        return;
    }
    // A refusal means no notification service answers: the switch stays off and says so.
    whenSettled(m_services.authorizeReminders(), this, [this](bool allowed) {
        m_notificationsAllowed = allowed;
        m_remindersRefused = !allowed;
        refresh();
    });
    // The click has already flipped the switch; this puts it back to the last known answer until
    // the reply comes.
    refresh();
}

void OnboardingPreferencesVisual::setScreenshots(bool on)
{
    if (on && !m_services.prefs.capture().screenshotFolder()) {
        // The switch shows off until a folder is chosen.
        refresh();
        if (!m_services.chooseScreenshotFolder)
            return;
        // The folder chosen is kept also when the guide closed meanwhile: the answer continues on the
        // preferences, and says how the write went only while the guide is there.
        QPointer<OnboardingPreferencesVisual> self(this);
        // Taken out of m_services now, because the continuation may run when the widget and its
        // members are gone.
        Preferences* prefs = &m_services.prefs;
        whenSettled(m_services.chooseScreenshotFolder(), prefs, [self, prefs](std::optional<QByteArray> bookmark) {
            if (!bookmark)
                return;
            const auto store = [&] {
                // The folder goes in before the switch, so screenshots are not turned on ahead of
                // the place they are saved to.
                prefs->capture().setScreenshotFolder(bookmark);
                prefs->capture().setScreenshots(true);
            };
            if (!self) {
                store();
                return;
            }
            self->m_screenshotsNote = self->written(store);
            self->refresh();
        });
        return;
    }
    m_screenshotsNote = written([&] { m_services.prefs.capture().setScreenshots(on); });
    refresh();
}

QString OnboardingPreferencesVisual::written(const std::function<void()>& change)
{
    // Emptied first, or a failure left by an earlier change would be reported for this one. When a
    // change makes two writes and both fail, the later reason is shown.
    m_writeFailure.clear();
    change();
    return m_writeFailure.isEmpty() ? QString() : QStringLiteral("Your change was not saved. ") + m_writeFailure;
}

void OnboardingPreferencesVisual::refresh()
{
    m_login->toggle()->setChecked(m_openAtLogin);
    m_login->setDetail(m_loginNote.isEmpty() ? loginDetail : m_loginNote);
    m_reminders->toggle()->setChecked(m_notificationsAllowed);
    m_reminders->setDetail(m_remindersRefused ? PlatformTexts::notificationsNoServer() : remindersDetail);
    m_screenshots->toggle()->setChecked(m_services.prefs.capture().screenshots());
    m_screenshots->setDetail(m_screenshotsNote.isEmpty() ? screenshotsDetail : m_screenshotsNote);
    m_links->toggle()->setChecked(m_services.prefs.shelf().linkPreviews());
    m_links->setDetail(m_linksNote.isEmpty() ? linksDetail : m_linksNote);
}

} // namespace velmo
