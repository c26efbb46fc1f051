/*
 * Keeps clipboard capture on or off, together with the list of excluded applications and the
 * screen-sharing choice. A setter writes to the settings store first and follows a refusal by
 * signalling the value that stays in force, so bound controls fall back to it. Pausing turns
 * capture off and may start a timer whose task calls enable(); the timer id and the pause's end
 * time are dropped together by cancelResume(), which runs before each new pause, enable or toggle.
 */
#include "app/model/CaptureSwitch.h"

#include "app/model/MessageLine.h"
#include "app/model/ModelBasis.h"
#include "capture/ClipboardMonitor.h"
#include "model/CapturePolicy.h"
#include "platform/SettingsStore.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

namespace velmo {

namespace {
    const QString kCaptureSwitchEnabled = QStringLiteral("captureEnabled");
    const QString kCaptureSwitchExcludedApps = QStringLiteral("excludedApps");
    const QString kCaptureSwitchHideFromScreenSharing = QStringLiteral("hideFromScreenSharing");

    // Sorting gives the text the same line order whatever order values() returns. The result has
    // one application per line, the form updateExclusions() splits again.
    QString captureSwitchDefaultExclusions()
    {
        QStringList apps = CapturePolicy::defaultExcludedApps().values();
        std::sort(apps.begin(), apps.end());
        return apps.join(QLatin1Char('\n'));
    }
} // namespace

CaptureSwitch::CaptureSwitch(ModelBasis& basis, ClipboardMonitor& monitor, Scheduler& scheduler,
    SettingsStore& defaults, MessageLine& line, QObject* parent)
    : QObject(parent)
    , m_basis(basis)
    , m_monitor(monitor)
    , m_scheduler(scheduler)
    , m_defaults(defaults)
    , m_line(line)
{
    m_capturing = !m_basis.demo() && m_defaults.boolValue(kCaptureSwitchEnabled).value_or(false);
    // The default list is used only when the store has no value for this key.
    m_excludedText = m_defaults.stringValue(kCaptureSwitchExcludedApps).value_or(captureSwitchDefaultExclusions());
    m_hideFromScreenSharing = m_defaults.boolValue(kCaptureSwitchHideFromScreenSharing).value_or(false);
    // The exclusions reach the monitor before it is enabled, so it does not start with another
    // list.
    updateExclusions();
    m_monitor.setEnabled(m_capturing && !m_basis.demo());
}

CaptureSwitch::~CaptureSwitch() { m_scheduler.cancel(m_resumeTimer); }

void CaptureSwitch::setCapturing(bool value)
{
    const bool was = m_capturing;
    bool now = value;
    if (!m_basis.demo() && !m_defaults.setValue(kCaptureSwitchEnabled, value)) {
        // Not stored (the store says why). Off stays off for this run all the same: a user who stops the history
        // must never find it recording. On is taken back to what the file holds, which a pause that could not be
        // stored left on.
        now = value && m_defaults.boolValue(kCaptureSwitchEnabled).value_or(false);
    }
    m_capturing = now;
    // Example: capture is off, on is asked for, the write fails and the file says off. Then was
    // and now are both false, but now differs from value, so the signal still goes out.
    if (was != now || now != value)
        Q_EMIT capturingChanged(now); // also to the switch that asked for what was taken back

    m_monitor.setEnabled(now && !m_basis.demo());
    Q_EMIT changed();
}

void CaptureSwitch::setExcludedText(const QString& value)
{
    if (!m_defaults.setValue(kCaptureSwitchExcludedApps, value)) {
        Q_EMIT excludedTextChanged(m_excludedText); // the stored list stays in force
        return;
    }
    // Compared before the assignment. An equal text sends no signal, yet is stored and handed to
    // the monitor again.
    const bool differs = m_excludedText != value;
    m_excludedText = value;
    if (differs)
        Q_EMIT excludedTextChanged(value);
    updateExclusions();
}

void CaptureSwitch::setHideFromScreenSharing(bool value)
{
    if (!m_defaults.setValue(kCaptureSwitchHideFromScreenSharing, value)) {
        Q_EMIT hideFromScreenSharingChanged(m_hideFromScreenSharing);
        Q_EMIT privacyChanged();
        return;
    }
    const bool differs = m_hideFromScreenSharing != value;
    m_hideFromScreenSharing = value;
    if (differs)
        Q_EMIT hideFromScreenSharingChanged(value);
    Q_EMIT privacyChanged();
}

void CaptureSwitch::setPausedUntil(const std::optional<QDateTime>& value)
{
    if (m_pausedUntil == value)
        return;
    m_pausedUntil = value;
    Q_EMIT pausedUntilChanged();
}

void CaptureSwitch::enable()
{
    cancelResume();
    setCapturing(true);
    m_line.setMessage(QString());
    m_monitor.requestAccess();
    Q_EMIT changed();
}

// Without a duration no timer is set, and capture stays off until something turns it on.
void CaptureSwitch::pause(std::optional<Scheduler::Duration> duration)
{
    cancelResume();
    setCapturing(false);
    m_line.setMessage(QString());
    if (duration) {
        // The count is taken as milliseconds: 300000 puts the end five minutes from now.
        setPausedUntil(m_basis.now().addMSecs(duration->count()));
        m_resumeTimer = m_scheduler.after(*duration, this, [this] {
            // This task has fired, so its id is cleared before enable() reaches cancelResume().
            m_resumeTimer = 0;
            enable();
        });
    }
    Q_EMIT changed();
}

void CaptureSwitch::cancelResume()
{
    m_scheduler.cancel(m_resumeTimer);
    m_resumeTimer = 0;
    setPausedUntil(std::nullopt);
}

void CaptureSwitch::toggleCapture()
{
    if (m_capturing) {
        cancelResume();
        setCapturing(false);
        m_line.setMessage(QString());
        Q_EMIT changed();
    } else {
        enable();
    }
}

void CaptureSwitch::shutdown()
{
    m_scheduler.cancel(m_resumeTimer);
    m_resumeTimer = 0;
}

void CaptureSwitch::updateExclusions()
{
    // Blank lines are dropped, spaces trimmed and duplicates merged: " a ", "" and "a" leave just
    // "a".
    QSet<QString> apps;
    for (const QString& line : m_excludedText.split(QLatin1Char('\n'))) {
        const QString id = line.trimmed();
        if (!id.isEmpty())
            apps.insert(id);
    }
    m_monitor.setExcludedApps(std::move(apps));
}

} // namespace velmo
