#pragma once

#include "capture/DragPreparation.h"
#include "capture/PasteStep.h"
#include "images/BoundedCache.h"
#include "model/Clip.h"
#include "model/ClipboardPayload.h"
#include "model/LinkMeta.h"
#include "model/MascotState.h"
#include "platform/FrontApplication.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class AccessibilityTrust;
class ClipboardMonitor;
class DirectPaste;
class KeyPoster;
class KeyStream;
class MessageLine;
class ModelBasis;
class NoticeSink;
class Pasteboard;
class PasteStack;
class Scheduler;
class SettingsStore;
class StoreMaintenance;

// Copy and paste back of history items, paste in sequence, and access to stored payloads: one at a time,
// blocking for a drag, or from the caches of drags and link metadata. Lives on the GUI thread; store calls
// continue there with this object as context.
class CopyPaste : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool directPaste READ directPaste WRITE setDirectPaste NOTIFY directPasteChanged)
public:
    // Link metadata holds pictures: the cache is bounded by bytes and entries.
    static constexpr qint64 linkMetaCacheCost = 33'554'432;
    static constexpr qsizetype linkMetaCacheCount = 500;

    // What copies are written through and pasted with; every service outlives this object.
    struct Services {
        Pasteboard& board;
        NoticeSink& stackHUD;
        DirectPaste& directPaste;
        KeyStream& keys;
        KeyPoster& poster;
        FrontApplication& front;
        AccessibilityTrust& trust;
        Scheduler& scheduler;
        SettingsStore& defaults;
    };

    CopyPaste(ModelBasis& basis, Services services, ClipboardMonitor& monitor, StoreMaintenance& maintenance,
        MessageLine& line, QObject* parent = nullptr);
    ~CopyPaste() override;

    bool directPaste() const { return m_directPaste; }
    void setDirectPaste(bool value);
    const std::optional<RunningApplication>& pasteTarget() const { return m_pasteTarget; }
    void setPasteTarget(const std::optional<RunningApplication>& app) { m_pasteTarget = app; }
    bool sequenceWanted() const { return m_sequenceWanted; }
    void setSequenceWanted(bool value) { m_sequenceWanted = value; }

    // Puts the items back on the clipboard: one merged write, or the steps of a paste in sequence for a
    // target that takes one file per paste. Loads the payloads first; copied(paste) follows on success.
    void copy(const QList<Clip>& items, bool plain, bool paste);
    void copyText(const QString& text);
    bool copyTextKeepingShelf(const QString& text);
    bool offerDroppedText(const QString& text);
    bool placeMoodboard(const ClipboardPayload& payload, bool paste);
    // Reads the items' payloads in copy order and starts a paste in sequence with them; answers whether it
    // started.
    QFuture<bool> startStack(const QList<Clip>& items);
    PasteStack& stack();

    // One stored payload; none on any store error.
    QFuture<std::optional<ClipboardPayload>> payload(const QString& id);
    QList<ClipboardPayload> payloadsBlocking(const QStringList& ids, std::chrono::milliseconds timeout);
    QList<ClipboardPayload> cachedPayloads(const QStringList& ids);
    void prepareDrag(const QStringList& ids);
    std::shared_ptr<const DragPreparation::Prepared> preparedDrag(
        const QStringList& ids, std::chrono::milliseconds timeout, bool retry);
    // None until the history is open.
    DragPreparation* drags();
    // The folder drags write their files to, below the user's private temporary folder.
    static std::optional<QString> dragRoot();

    // Drops every cached copy of the item's contents and any prepared drag holding it; called whenever an
    // item's contents change so that no later drag or paste carries the old contents.
    void forgetPayload(const QString& id);
    // Drops every cached link metadata, after items were deleted in bulk.
    void clearCaches();
    BoundedCache<LinkMeta>& linkMetaCache() { return m_linkMetaCache; }
    // The cost of one link-metadata entry in the cache: its texts and pictures in bytes.
    static qint64 cost(const LinkMeta& meta);

Q_SIGNALS:
    // Something was put on the clipboard for the user; `paste` says whether it is to be pasted as well.
    void copied(bool paste);
    void directPasteChanged(bool value);
    void changed();
    void mascotEvent(velmo::MascotState state);

private:
    void readStackItems(QList<Clip> items, QList<PasteStep> steps, std::shared_ptr<QPromise<bool>> started);
    void fail(const QString& sentence);

    ModelBasis& m_basis;
    Services m_services;
    ClipboardMonitor& m_monitor;
    StoreMaintenance& m_maintenance;
    MessageLine& m_line;

    bool m_directPaste = false;
    std::optional<RunningApplication> m_pasteTarget;
    bool m_sequenceWanted = false;
    std::unique_ptr<PasteStack> m_stack;
    // The drag-payload cache and the current drag preparation.
    std::unique_ptr<DragPreparation> m_drags;
    BoundedCache<LinkMeta> m_linkMetaCache { linkMetaCacheCost, linkMetaCacheCount };
};

} // namespace velmo
