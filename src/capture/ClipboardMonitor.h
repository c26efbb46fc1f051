#pragma once

#include "capture/CaptureGate.h"
#include "capture/ClipboardReadError.h"
#include "model/ClipboardPayload.h"
#include "platform/HandOffPoint.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"
#include "platform/SessionMonitor.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <tl/expected.hpp>

namespace velmo {

class FrontApplication;
class PasteboardReader;

// Notices new copies on the general pasteboard as soon as the pasteboard announces that its change count
// moved, reads them off the GUI thread and hands them upward as payloads with their source application; it
// also performs every write of the program to the pasteboard, so that the program never captures its own
// writes. A timer runs only while a copy waits for a later look. GUI thread only.
class ClipboardMonitor : public QObject {
    Q_OBJECT
public:
    using ReadHandler = Pasteboard::ReadHandler;
    // Items saved from the pasteboard for a later restore: each item's types with their data.
    using SavedItems = QList<ClipboardPayload::Item>;

    // The delay of a later look at a copy held back, and of the first look after capture resumes.
    static constexpr Scheduler::Duration pollInterval { 250 };

    // Starts disabled and awake; the owner switches it on with setEnabled(true). `gate` is asked before each
    // read (false holds the copy back for a later look) and outlives the monitor.
    ClipboardMonitor(Pasteboard& board, Scheduler& scheduler, FrontApplication& front, SessionMonitor& session,
        const CaptureGate& gate, QObject* parent = nullptr);
    ~ClipboardMonitor() override;

    bool enabled() const { return m_enabled; }
    // Always restarts or stops watching; whatever is on the pasteboard now counts as seen.
    void setEnabled(bool enabled);

    // Identifiers of applications whose copies are never read (compared without case).
    const QSet<QString>& excludedApps() const { return m_excludedApps; }
    void setExcludedApps(QSet<QString> apps) { m_excludedApps = std::move(apps); }

    // One look at the pasteboard (the announcement of a change and the timer call it).
    void check();
    // Access needs no grant on this platform: takes the current contents as seen.
    void requestAccess();
    // Ends watching and sleep/session observation for good; called once when the program quits.
    void stop();

    // Puts `payload` on the pasteboard: its plain text only, its full items, or with data promised and
    // each read reported through `onRead` on the thread of `context`, while it lives. With `eager`, the
    // data other than plain text is set at once and only the first item's plain text is promised (later
    // items' plain text is left out); reads of the data set at once are reported too. `transient` adds the
    // transient marker, whose reads are never reported. True when the pasteboard accepted the items.
    bool write(const ClipboardPayload& payload, bool plainText, bool transient, QObject* context = nullptr,
        ReadHandler onRead = {}, bool eager = false);
    // Puts back items saved by contents(); false for an empty list.
    bool restore(const SavedItems& items);
    // Saves the current contents for a later restore, read off the GUI thread; the answer finishes on the
    // monitor's thread, with none when they cannot be saved (no items, over 100 items, a file promise, over
    // 32 MiB), and ends cancelled when the monitor goes first.
    QFuture<std::optional<SavedItems>> contents();
    // The synchronous body of contents(), for the reader thread.
    static std::optional<SavedItems> contents(PasteboardContents& board);

    // The pasteboard's change count now.
    qint64 changeCount() const { return m_board.changeCount(); }
    // The current generation: counts resets and writes; results of reads begun in an older one are dropped.
    quint64 generation() const { return m_generation; }
    bool isReading() const { return m_reading; }
    // The change count last taken as seen.
    qint64 lastChange() const { return m_lastChange; }
    // True while a later look is due.
    bool hasTimer() const { return m_timer != 0; }
    // How often the timer has woken the monitor.
    quint64 timerWakeups() const { return m_timerWakeups; }

Q_SIGNALS:
    // One new copy: the payload, the source application's display name and its identifier.
    void captured(const velmo::ClipboardPayload& payload, const QString& sourceName, const QString& sourceID);
    // A one-line message for the user about a failed read.
    void status(const QString& message);
    // Nothing of a copy came in time (its owner stalled or died): the sentence that says so. Told beside status.
    void notHandedOver(const QString& message);

private:
    void resetTimer();
    void scheduleLook();
    void handleSession(bool sleeping);
    void finishRead(quint64 generation, qint64 changeCount, const QString& name, const QString& sourceID,
        const tl::expected<std::optional<ClipboardPayload>, ClipboardReadError>& result);
    // Called on the reader thread: runs `reply` on the monitor's thread (a hand-off, not a completion).
    void postBack(std::function<void()> reply);

    Pasteboard& m_board;
    Scheduler& m_scheduler;
    FrontApplication& m_front;
    SessionMonitor& m_session;
    const CaptureGate& m_gate;
    // Replies of the reader's jobs wait here, and the monitor's event loop is only told that one is due.
    // Declared before the reader, whose thread is joined first.
    HandOffPoint m_replies;
    std::unique_ptr<PasteboardReader> m_reader;

    Scheduler::TaskId m_timer = 0;
    qint64 m_lastChange = 0;
    QList<QMetaObject::Connection> m_sessionConnections;
    quint64 m_timerWakeups = 0;
    bool m_isSleeping = false;
    bool m_enabled = false;
    QSet<QString> m_excludedApps;
    bool m_reading = false;
    quint64 m_generation = 0;
};

} // namespace velmo
