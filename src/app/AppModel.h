#pragma once

#include "app/BoundedCache.h"
#include "app/DragPreparation.h"
#include "app/MascotState.h"
#include "app/MissingPermission.h"
#include "capture/PasteStep.h"
#include "capture/TextShortcutOwner.h"
#include "model/Board.h"
#include "model/Clip.h"
#include "model/ClipCounts.h"
#include "model/ClipQuery.h"
#include "model/ClipSource.h"
#include "model/ClipboardPayload.h"
#include "model/KeptItems.h"
#include "model/LinkMeta.h"
#include "model/Snippet.h"
#include "model/StorePolicy.h"
#include "platform/FrontApplication.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class AccessibilityTrust;
class ClipboardMonitor;
class DirectPaste;
class FilePictures;
class HistoryStore;
class KeyPoster;
class KeyStream;
class NoticeSink;
class Pasteboard;
class PasteStack;
class Preferences;
class ReminderCenter;
class SessionMonitor;
class SettingsStore;
class SnippetExpander;
class StoreError;

// The one application model: runs the capture road from the clipboard monitor into the history, keeps the
// loaded history list, maintains the store and turns its errors into the one-line message. Every window and
// the shell talk to it. Lives on the GUI thread; store calls continue there with the model as context.
class AppModel : public QObject, public TextShortcutOwner {
    Q_OBJECT
    Q_PROPERTY(bool capturing READ capturing WRITE setCapturing NOTIFY capturingChanged)
    Q_PROPERTY(int retentionDays READ retentionDays WRITE setRetentionDays NOTIFY retentionDaysChanged)
    Q_PROPERTY(QString excludedText READ excludedText WRITE setExcludedText NOTIFY excludedTextChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool directPaste READ directPaste WRITE setDirectPaste NOTIFY directPasteChanged)
    Q_PROPERTY(bool hideFromScreenSharing READ hideFromScreenSharing WRITE setHideFromScreenSharing NOTIFY
            hideFromScreenSharingChanged)
public:
    // What the model is built on; every service outlives the model. `store` may be missing while the history
    // is still opening (see attachStore). `clock` gives wall-clock time (the current time when unset).
    struct Services {
        HistoryStore* store;
        Preferences& prefs;
        SettingsStore& defaults;
        Scheduler& scheduler;
        Pasteboard& board;
        FrontApplication& front;
        SessionMonitor& session;
        AccessibilityTrust& trust;
        KeyStream& keys;
        KeyPoster& poster;
        DirectPaste& directPaste;
        NoticeSink& stackHUD;
        std::function<QDateTime()> clock = {};
        // Reminder notifications; without it reminders are stored but never shown.
        ReminderCenter* reminders = nullptr;
    };

    // The limits of the history besides the user's retention.
    static constexpr int maxItems = 2000;
    static constexpr qint64 maxBytes = 268'435'456;
    static constexpr int defaultRetentionDays = 30;
    static constexpr Scheduler::Duration debounceDelay { 90 };
    static constexpr Scheduler::Duration frequentMaintenance { 60'000 };
    static constexpr Scheduler::Duration hourlyMaintenance { 3'600'000 };
    static constexpr Scheduler::Duration trustRecheck { 1500 };
    // Reminders due longer ago than this are removed by maintenance.
    static constexpr qint64 reminderGraceSeconds = 60;
    // Pages of a full reload are read in steps of at most this many rows.
    static constexpr int reloadPageRows = 1000;
    static constexpr int maxPendingCaptures = 2;
    // Link metadata holds pictures: the cache is bounded by bytes and entries.
    static constexpr qint64 linkMetaCacheCost = 33'554'432;
    static constexpr qsizetype linkMetaCacheCount = 500;

    AppModel(Services services, bool demo, QObject* parent = nullptr);
    ~AppModel() override;

    // Hands over the opened history when the model was built before it was ready; runs the start-up work
    // that needs it and then the captures and reloads that waited for it.
    void attachStore(HistoryStore& store);
    bool hasStore() const { return m_store != nullptr; }

    // --- Capture switch and settings --------------------------------------------------------------------
    bool capturing() const { return m_capturing; }
    void setCapturing(bool value);
    int retentionDays() const { return m_retentionDays; }
    void setRetentionDays(int value);
    const QString& excludedText() const { return m_excludedText; }
    void setExcludedText(const QString& value);
    const QString& message() const { return m_message; }
    void setMessage(const QString& value);
    bool directPaste() const { return m_directPaste; }
    void setDirectPaste(bool value);
    bool hideFromScreenSharing() const { return m_hideFromScreenSharing; }
    void setHideFromScreenSharing(bool value);
    const std::optional<QDateTime>& pausedUntil() const { return m_pausedUntil; }

    void enable();
    // Turns capture off; with a duration it comes back on by itself after it.
    void pause(std::optional<Scheduler::Duration> duration);
    void toggleCapture();
    // Called once when the program quits: stops the monitor and every timer. Writes nothing to the store.
    void shutdown();
    // Gives the monitor the applications of `excludedText`, which replace its default list entirely.
    void updateExclusions();
    // Starts or stops the text-shortcut expander as the setting, the shortcuts and trust allow.
    void updateExpander() override;
    // Reloads the text shortcuts from the store into `snippets` and the expander.
    void reloadSnippets() override;
    // Switches text shortcuts on, asks for trust when it is missing, updates the expander.
    void enableTextShortcuts();

    // --- Capture road -----------------------------------------------------------------------------------
    // The one entry into the history for new contents (the monitor's copies, screenshots): counts one pending
    // capture until the store task ends on any path, inserts, applies auto-pin rules, reloads the list and,
    // with `announce`, tells the mascot, plays the capture sound and signals captured(). `done` hears once
    // whether the item was stored.
    void store(const ClipboardPayload& payload, const QString& source, const QString& sourceID, bool announce,
        std::function<void(bool)> done = {});
    int pendingCaptures() const { return m_pendingCaptures; }

    // --- History list -----------------------------------------------------------------------------------
    // Reloads the list, the counts, the total and the pinboards. `completion` runs exactly once, on every
    // outcome (applied, superseded, cancelled, failed).
    void refresh(bool debounce, bool fromStart, std::function<void()> completion = {});
    void loadMore();
    void loadUntil(const QString& id, int pages, std::function<void(bool)> completion);

    const QList<Clip>& clips() const { return m_clips; }
    ClipQuery& query() { return m_query; }
    const ClipQuery& query() const { return m_query; }
    bool hasMore() const { return m_hasMore; }
    const ClipCounts& counts() const { return m_counts; }
    qint64 totalCount() const { return m_totalCount; }
    const QList<Board>& boards() const { return m_boards; }
    const QList<ClipSource>& sources() const { return m_sources; }
    const QList<Snippet>& snippets() const { return m_snippets; }
    bool isRefreshing() const { return m_refreshing; }
    bool isLoadingMore() const { return m_loadingMore; }
    quint64 generation() const { return m_generation; }
    // Everything of the query but its paging, as one string.
    static QString queryKey(const ClipQuery& query);

    // --- Maintenance and errors -------------------------------------------------------------------------
    // Gives the store the current policy, runs a maintenance pass and sets the maintenance timer.
    void applyPolicy();
    StorePolicy policy() const;
    // Shows a store error as the message, or starts one search-index check and rebuild when it names the index.
    void report(const StoreError& error);
    // Shows the sentence of an error that does not come from the store.
    void report(const QString& sentence);
    bool isRepairingSearch() const { return m_repairingSearch; }
    std::optional<Scheduler::Duration> maintenanceInterval() const;

    // --- State the shelf sets and reads -----------------------------------------------------------------
    const QDateTime& freshCutoff() const { return m_freshCutoff; }
    void setFreshCutoff(const QDateTime& value) { m_freshCutoff = value; }
    const std::optional<RunningApplication>& pasteTarget() const { return m_pasteTarget; }
    void setPasteTarget(const std::optional<RunningApplication>& app) { m_pasteTarget = app; }
    bool sequenceWanted() const { return m_sequenceWanted; }
    void setSequenceWanted(bool value) { m_sequenceWanted = value; }
    bool demo() const { return m_demo; }

    HistoryStore* historyStore() const { return m_store; }
    // What makes the pictures of newly stored file items from the files on disk; the capture road asks it
    // for each one. Without it file items keep what the store made of them. It may go before the model.
    void setFilePictures(FilePictures* pictures);
    Preferences& prefs() const { return m_prefs; }
    SettingsStore& defaults() const { return m_defaults; }
    ClipboardMonitor& monitor() const { return *m_monitor; }
    SnippetExpander& expander() override;
    PasteStack& stack();
    bool hasTrustTimer() const { return m_trustTimer != 0; }
    bool hasResumeTimer() const { return m_resumeTimer != 0; }

    BoundedCache<LinkMeta>& linkMetaCache() { return m_linkMetaCache; }
    // The cost of one link-metadata entry in the cache: its texts and pictures in bytes.
    static qint64 cost(const LinkMeta& meta);

    // --- Copy, paste back, payload access and drags (AppModelPaste.cpp) ---------------------------------
    // Puts the items back on the clipboard: one merged write, or the steps of a paste in sequence for a
    // target that takes one file per paste. Loads the payloads first; copied(paste) follows on success.
    void copy(const QList<Clip>& items, bool plain, bool paste);
    void copyText(const QString& text);
    bool copyTextKeepingShelf(const QString& text);
    bool offerDroppedText(const QString& text);
    bool placeMoodboard(const ClipboardPayload& payload, bool paste);
    // One stored payload, answered on the thread of `context` while it lives; none on any store error.
    void payload(const QString& id, QObject* context, std::function<void(std::optional<ClipboardPayload>)> done);
    QList<ClipboardPayload> payloadsBlocking(const QStringList& ids, std::chrono::milliseconds timeout);
    QList<ClipboardPayload> cachedPayloads(const QStringList& ids);
    void prepareDrag(const QStringList& ids);
    std::shared_ptr<const DragPreparation::Prepared> preparedDrag(
        const QStringList& ids, std::chrono::milliseconds timeout, bool retry);
    // Drops every cached copy of the item's contents and any prepared drag holding it; called whenever an
    // item's contents change so that no later drag or paste carries the old contents.
    void forgetPayload(const QString& id);
    // The folder drags write their files to, below the user's private temporary folder.
    static std::optional<QString> dragRoot();
    // None until the history is open.
    DragPreparation* drags();

Q_SIGNALS:
    // The list or any shown state of the model changed.
    void changed();
    // Something was put on the clipboard for the user; `paste` says whether it is to be pasted as well.
    void copied(bool paste);
    void mascotEvent(velmo::MascotState state);
    void privacyChanged();
    // A new copy was stored: the payload as stored, the source application's name and identifier.
    void captured(const velmo::ClipboardPayload& payload, const QString& source, const QString& sourceID);
    // A copy was not saved; `notice` is the sentence to show.
    void skipped(const QString& notice);

    void capturingChanged(bool value);
    void retentionDaysChanged(int value);
    void excludedTextChanged(const QString& value);
    void messageChanged(const QString& value);
    void directPasteChanged(bool value);
    void hideFromScreenSharingChanged(bool value);
    void pausedUntilChanged();
    void boardsChanged();
    void snippetsChanged();

private:
    struct Load;
    struct PendingCapture;
    struct WaitingCapture {
        ClipboardPayload payload;
        QString source, sourceID;
        bool announce;
        std::shared_ptr<PendingCapture> token;
    };

    QDateTime now() const;
    void readSettings();
    void startWithStore();
    void capture(const ClipboardPayload& payload, const QString& source, const QString& sourceID);
    std::shared_ptr<PendingCapture> beginCapture(std::function<void(bool)> done = {});
    void endCapture();
    void insert(WaitingCapture capture);
    void pinNext(const QString& id, QStringList boardIDs, WaitingCapture capture);
    void finishStore(const QString& id, const WaitingCapture& capture);
    void status(const QString& text);
    void cancelResume();
    void scheduleMaintenance(Scheduler::Duration interval);
    void runMaintenance();
    void repairSearch(bool quietly, std::optional<StoreError> after);
    void cancelSearchTask();
    void startLoad(const std::shared_ptr<Load>& load);
    void loadPage(const std::shared_ptr<Load>& load);
    void partDone(const std::shared_ptr<Load>& load);
    void finishLoad(const std::shared_ptr<Load>& load);
    void setPausedUntil(const std::optional<QDateTime>& value);

    HistoryStore* m_store;
    Preferences& m_prefs;
    SettingsStore& m_defaults;
    Scheduler& m_scheduler;
    Pasteboard& m_board;
    FrontApplication& m_front;
    AccessibilityTrust& m_trust;
    KeyStream& m_keys;
    KeyPoster& m_poster;
    DirectPaste& m_directPasteService;
    NoticeSink& m_stackHUD;
    std::function<QDateTime()> m_clock;
    const bool m_demo;

    bool m_capturing = false;
    int m_retentionDays = defaultRetentionDays;
    QString m_excludedText;
    QString m_message;
    bool m_directPaste = false;
    bool m_hideFromScreenSharing = false;
    std::optional<QDateTime> m_pausedUntil;
    QList<Board> m_boards;
    QList<Snippet> m_snippets;
    std::unique_ptr<ClipboardMonitor> m_monitor;

    QList<Clip> m_clips;
    ClipQuery m_query;
    bool m_hasMore = false;
    qint64 m_totalCount = 0;
    ClipCounts m_counts;
    QList<ClipSource> m_sources; // never filled: the shelf falls back to the listed items
    std::optional<RunningApplication> m_pasteTarget;
    QDateTime m_freshCutoff;
    bool m_sequenceWanted = false;

    Scheduler::TaskId m_resumeTimer = 0;
    Scheduler::TaskId m_maintenanceTimer = 0;
    Scheduler::Duration m_maintenanceInterval { 0 };
    Scheduler::TaskId m_trustTimer = 0;

    // The running reload: its generation, its debounce timer while it waits, its completion until it is called.
    std::shared_ptr<Load> m_searchTask;
    quint64 m_generation = 0;
    bool m_refreshing = false;
    bool m_loadingMore = false;
    QString m_listKey;

    int m_pendingCaptures = 0;
    QList<WaitingCapture> m_waitingForStore;
    bool m_repairingSearch = false;
    bool m_shutDown = false;

    std::unique_ptr<SnippetExpander> m_expander;
    std::unique_ptr<PasteStack> m_stack;
    BoundedCache<LinkMeta> m_linkMetaCache { linkMetaCacheCost, linkMetaCacheCount };
    // Copy, paste back and drags: the drag-payload cache and the current drag preparation.
    std::unique_ptr<DragPreparation> m_drags;

    // --- Item edits, clearing, pinboards, text shortcuts, reminders and paste in sequence (AppModelEdits.cpp) --
public:
    // The singular and plural word for what a clear deletes.
    struct Noun {
        QString one;
        QString many;
    };
    struct ClearableCount {
        int deletable = 0;
        KeptItems kept;
    };

    void toggleSaved(const Clip& item);
    void setSaved(const QList<Clip>& items, bool saved);
    // Deletes the items with everything that hangs on them, and withdraws their reminders.
    void remove(const QList<Clip>& items);
    void eraseHistory();
    void clear(std::optional<ClipKind> kind, bool codeOnly, const Noun& noun, bool includeKept);
    // For a confirmation: never fails (a failure counts as zero).
    void clearableCount(
        std::optional<ClipKind> kind, bool codeOnly, QObject* context, std::function<void(ClearableCount)> done);
    static QString keptDescription(const KeptItems& kept);
    void unpinAll(const Board& board);
    void replaceText(const Clip& item, const QString& text, std::function<void(bool)> completion);

    void createBoard(
        const QString& name, int color, const QList<Clip>& pinning, std::function<void(const Board&)> completion = {});
    void updateBoard(const Board& board, const QString& name, int color);
    void deleteBoard(const Board& board);
    void pin(const QStringList& ids, const Board& board);
    void unpin(const QList<Clip>& items, const Board& board);

    int shortcutUsers(const QString& abbreviation, const QSet<QString>& excluding) override;
    void setShortcut(const QString& abbreviation, const QList<Clip>& items, SetShortcutCompletion completion) override;
    void removeAllShortcuts();
    void removeShortcuts(const QStringList& clipIDs);

    void remind(const Clip& item, const QDateTime& at);
    void cancelReminder(const Clip& item);
    QList<MissingPermission> missingPermissions() const;
    void startStack(const QList<Clip>& items, std::function<void(bool)> completion);

    // Items in the order they were first put on the clipboard last: oldest copy first, ties as given.
    static QList<Clip> inCopyOrder(QList<Clip> items);
    // The sentence that asks the user to allow notifications.
    static QString notificationsRefused();

private:
    void clearCaches();
    void attachReminders(ReminderCenter* reminders);
    void restoreReminders();
    void reminderFired(const QString& id);
    void readStackItems(QList<Clip> items, QList<PasteStep> steps, std::function<void(bool)> completion);

    ReminderCenter* m_reminders = nullptr;
    QPointer<FilePictures> m_filePictures;
};

} // namespace velmo
