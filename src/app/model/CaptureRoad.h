#pragma once

#include "capture/CaptureGate.h"
#include "model/ClipboardPayload.h"
#include "model/MascotState.h"
#include "model/StoreError.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <memory>
#include <optional>

namespace velmo {

class ClipboardMonitor;
class FilePictures;
class ItemPictures;
class LinkMetaService;
class FrontApplication;
class HistoryList;
class MessageLine;
class ModelBasis;
class Pasteboard;
class Preferences;
class SessionMonitor;
class StoreMaintenance;

// The capture road from the clipboard monitor into the history: the sensitive-content and rule checks, the
// one entry that stores new contents, auto-pins, file pictures and the announcement of each new item. Owns
// the clipboard monitor. Lives on the GUI thread; store calls continue there with the road as context.
class CaptureRoad : public QObject, public CaptureGate {
    Q_OBJECT
public:
    static constexpr int maxPendingCaptures = 2;
    // Copies made while the history cannot be written wait in memory, up to this many and this many bytes
    // (the oldest go first past that), and are tried again at this interval, oldest first.
    static constexpr int maxHeldCopies = 100;
    static constexpr qint64 maxHeldBytes = qint64(64) << 20;
    static constexpr Scheduler::Duration heldRetry { 15'000 };
    // At quit, held copies are tried once more, one after the other, until this much time has passed.
    static constexpr std::chrono::milliseconds lastTry { 2000 };

    // What the road reads from; every service outlives the road.
    struct Services {
        Pasteboard& board;
        FrontApplication& front;
        SessionMonitor& session;
        Scheduler& scheduler;
        Preferences& prefs;
    };

    CaptureRoad(ModelBasis& basis, Services services, HistoryList& history, StoreMaintenance& maintenance,
        MessageLine& line, QObject* parent = nullptr);
    ~CaptureRoad() override;

    // The one entry into the history for new contents (the monitor's copies, screenshots): counts one pending
    // capture until the store task ends on any path, inserts, applies auto-pin rules, reloads the list and,
    // with `announce`, tells the mascot, plays the capture sound and signals captured(). Answers whether the
    // item was stored.
    QFuture<bool> store(const ClipboardPayload& payload, const QString& source, const QString& sourceID, bool announce);
    int pendingCaptures() const { return m_pendingCaptures; }
    // Copies waiting in memory for the history to take them, and how many older ones were dropped meanwhile.
    int heldCopies() const { return int(m_held.size()); }
    int droppedHeldCopies() const { return m_droppedHeld; }
    // A held copy is on its way into the history.
    bool isStoringHeld() const { return m_storingHeld; }
    // Stores the captures that waited for the history to open, then reads a copy the monitor held back.
    void storeOpened();
    // Stops the monitor for good, and gives the held copies a last try, bounded by lastTry; what still cannot be
    // stored is told in the log with its count.
    void shutdown();
    // The monitor's question: a copy is read only with the history open, before shut-down, and while fewer
    // than maxPendingCaptures captures are being stored.
    bool canCapture() const override;

    // What makes the pictures of newly stored file items from the files on disk; the road asks it for each
    // one. Without it file items keep what the store made of them. It may go before the road.
    void setFilePictures(FilePictures* pictures);
    // What makes a copied picture's thumbnail after the item is stored.
    void setItemPictures(ItemPictures* pictures);
    // What fetches the page metadata of newly stored links while link previews are on. It may go before the road.
    void setLinkMeta(LinkMetaService* links);
    ClipboardMonitor& monitor() const { return *m_monitor; }

Q_SIGNALS:
    // A new copy was stored: the payload as stored, the source application's name and identifier.
    void captured(const velmo::ClipboardPayload& payload, const QString& source, const QString& sourceID);
    // A copy was not saved; `notice` is the sentence to show.
    void skipped(const QString& notice);
    // A copy was not saved because nothing of it came in time; the sentence to show in the copy notice.
    void notHandedOver(const QString& notice);
    void mascotEvent(velmo::MascotState state);
    // The history cannot take copies for now and they wait in memory: told once while it lasts, with the
    // whole cause.
    void copiesHeld(const QString& sentence);

private:
    struct PendingCapture;
    struct WaitingCapture {
        ClipboardPayload payload;
        QString source, sourceID;
        bool announce;
        std::shared_ptr<PendingCapture> token; // none for a copy taken from the held ones
        QDateTime copied;
        bool held = false;
    };

    void capture(const ClipboardPayload& payload, const QString& source, const QString& sourceID);
    std::shared_ptr<PendingCapture> beginCapture();
    void endCapture();
    void insert(WaitingCapture capture);
    void pinNext(const QString& id, QStringList boardIDs, WaitingCapture capture);
    void finishStore(const QString& id, const WaitingCapture& capture);
    // A copy the store could not take for now joins the held ones; `cause` is the store's failure.
    void hold(WaitingCapture capture, const std::optional<StoreError>& cause);
    // Tries the oldest held copy; each one stored tries the next.
    void storeHeld();
    void heldCopyDone();
    QString heldSentence() const;
    void storeHeldBeforeQuit();

    ModelBasis& m_basis;
    Preferences& m_prefs;
    HistoryList& m_history;
    StoreMaintenance& m_maintenance;
    MessageLine& m_line;

    Scheduler& m_scheduler;
    std::unique_ptr<ClipboardMonitor> m_monitor;
    int m_pendingCaptures = 0;
    QList<WaitingCapture> m_waitingForStore;
    std::deque<WaitingCapture> m_held;
    qint64 m_heldBytes = 0;
    int m_droppedHeld = 0;
    bool m_storingHeld = false;
    bool m_heldTold = false;
    QString m_heldCause;
    Scheduler::TaskId m_heldRetry = 0;
    QPointer<FilePictures> m_filePictures;
    QPointer<ItemPictures> m_itemPictures;
    QPointer<LinkMetaService> m_linkMeta;
};

} // namespace velmo
