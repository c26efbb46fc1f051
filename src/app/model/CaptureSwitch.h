#pragma once

#include "platform/Scheduler.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

namespace velmo {

class ClipboardMonitor;
class MessageLine;
class ModelBasis;
class SettingsStore;

// The capture switch and its settings: capture on or off, a pause that ends by itself, the applications whose
// copies are never read, and whether windows ask to be hidden from screen sharing. Each setting is stored at
// once. Lives on the GUI thread.
class CaptureSwitch : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool capturing READ capturing WRITE setCapturing NOTIFY capturingChanged)
    Q_PROPERTY(QString excludedText READ excludedText WRITE setExcludedText NOTIFY excludedTextChanged)
    Q_PROPERTY(bool hideFromScreenSharing READ hideFromScreenSharing WRITE setHideFromScreenSharing NOTIFY
            hideFromScreenSharingChanged)
public:
    // Reads the settings and gives them to the monitor, which outlives the switch.
    CaptureSwitch(ModelBasis& basis, ClipboardMonitor& monitor, Scheduler& scheduler, SettingsStore& defaults,
        MessageLine& line, QObject* parent = nullptr);
    ~CaptureSwitch() override;

    bool capturing() const { return m_capturing; }
    void setCapturing(bool value);
    const QString& excludedText() const { return m_excludedText; }
    void setExcludedText(const QString& value);
    bool hideFromScreenSharing() const { return m_hideFromScreenSharing; }
    void setHideFromScreenSharing(bool value);
    const std::optional<QDateTime>& pausedUntil() const { return m_pausedUntil; }

    void enable();
    // Turns capture off; with a duration it comes back on by itself after it.
    void pause(std::optional<Scheduler::Duration> duration);
    void toggleCapture();
    bool hasResumeTimer() const { return m_resumeTimer != 0; }
    // Gives the monitor the applications of `excludedText`, which replace its default list entirely.
    void updateExclusions();
    // Drops the resume timer for good.
    void shutdown();

Q_SIGNALS:
    void capturingChanged(bool value);
    void excludedTextChanged(const QString& value);
    void hideFromScreenSharingChanged(bool value);
    void privacyChanged();
    void pausedUntilChanged();
    void changed();

private:
    void cancelResume();
    void setPausedUntil(const std::optional<QDateTime>& value);

    ModelBasis& m_basis;
    ClipboardMonitor& m_monitor;
    Scheduler& m_scheduler;
    SettingsStore& m_defaults;
    MessageLine& m_line;

    bool m_capturing = false;
    QString m_excludedText;
    bool m_hideFromScreenSharing = false;
    std::optional<QDateTime> m_pausedUntil;
    Scheduler::TaskId m_resumeTimer = 0;
};

} // namespace velmo
