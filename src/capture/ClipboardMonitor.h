#pragma once

#include "capture/ClipboardReadError.h"
#include "model/ClipboardPayload.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"
#include "platform/SessionMonitor.h"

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

// Notices new copies on the general pasteboard by polling its change count, reads them off the GUI thread
// and hands them upward as payloads with their source application; it also performs every write of the
// program to the pasteboard, so that the program never captures its own writes. GUI thread only.
class ClipboardMonitor : public QObject {
    Q_OBJECT
public:
    using CaptureHandler
        = std::function<void(const ClipboardPayload& payload, const QString& sourceName, const QString& sourceID)>;
    using StatusHandler = std::function<void(const QString& message)>;
    using CanCaptureHandler = std::function<bool()>;
    using ReadHandler = Pasteboard::ReadHandler;
    // Items saved from the pasteboard for a later restore: each item's types with their data.
    using SavedItems = QList<ClipboardPayload::Item>;

    static constexpr Scheduler::Duration pollInterval { 250 };

    // Starts disabled and awake; the owner switches it on with setEnabled(true).
    ClipboardMonitor(Pasteboard& board, Scheduler& scheduler, FrontApplication& front, SessionMonitor& session,
        QObject* parent = nullptr);
    ~ClipboardMonitor() override;

    bool enabled() const { return m_enabled; }
    // Always restarts or stops the poll; whatever is on the pasteboard now counts as seen.
    void setEnabled(bool enabled);

    // Identifiers of applications whose copies are never read (compared without case).
    const QSet<QString>& excludedApps() const { return m_excludedApps; }
    void setExcludedApps(QSet<QString> apps) { m_excludedApps = std::move(apps); }

    // Set by the owner; read at each poll. Unset callbacks drop what they would receive; an unset
    // canCapture never holds a copy back.
    CaptureHandler onCapture;
    StatusHandler onStatus;
    CanCaptureHandler canCapture;

    // One poll step (the timer calls it).
    void check();
    // Access needs no grant on this platform: takes the current contents as seen.
    void requestAccess();
    // Ends polling and sleep/session observation for good; called once when the program quits.
    void stop();

    // Puts `payload` on the pasteboard: its plain text only, its full items, or with data promised and
    // each read reported through `onRead` (with `eager`, only the first item's plain text is promised).
    // `transient` adds the transient marker. True when the pasteboard accepted the items.
    bool write(
        const ClipboardPayload& payload, bool plainText, bool transient, ReadHandler onRead = {}, bool eager = false);
    // Puts back items saved by contents(); false for an empty list.
    bool restore(const SavedItems& items);
    // Saves the current contents for a later restore, read off the GUI thread; `done` runs on the GUI thread
    // with none when they cannot be saved (no items, over 100 items, a file promise, over 32 MiB).
    void contents(std::function<void(std::optional<SavedItems>)> done);
    // The synchronous body of contents(), for the reader thread.
    static std::optional<SavedItems> contents(PasteboardContents& board);

    // The pasteboard's change count now.
    qint64 changeCount() const { return m_board.changeCount(); }
    // The current generation: counts poll resets and writes; results of reads begun in an older one are dropped.
    quint64 generation() const { return m_generation; }
    bool isReading() const { return m_reading; }

private:
    void resetTimer();
    void schedulePoll();
    void handleSession(SessionEvent event);
    void finishRead(quint64 generation, qint64 changeCount, const QString& name, const QString& sourceID,
        const tl::expected<std::optional<ClipboardPayload>, ClipboardReadError>& result);

    Pasteboard& m_board;
    Scheduler& m_scheduler;
    FrontApplication& m_front;
    SessionMonitor& m_session;
    std::unique_ptr<PasteboardReader> m_reader;

    Scheduler::TaskId m_timer = 0;
    qint64 m_lastChange = 0;
    int m_sessionObserver = 0;
    bool m_observing = false;
    bool m_isSleeping = false;
    bool m_enabled = false;
    QSet<QString> m_excludedApps;
    bool m_reading = false;
    quint64 m_generation = 0;
};

} // namespace velmo
