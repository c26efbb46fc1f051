// Drag out of the shelf and save to disk: the controller's side of a card drag, and the item menu's save.
#include "shelf/PanelController.h"

#include "app/AppModel.h"
#include "capture/PasteStack.h"
#include "capture/ScreenshotWatcher.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "platform/WindowStack.h"
#include "shelf/DragContent.h"
#include "shelf/DragOut.h"
#include "shelf/ItemPreview.h"
#include "shelf/SaveToDisk.h"
#include "theme/Motion.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QWindow>

namespace velmo {

namespace {
    // Shared by the card fade and the window fade. Reduced motion replaces it with 0, except when
    // the window fades back in.
    constexpr double kFadeSeconds = 0.18;
    constexpr qreal kDraggedOpacity = 0.35;
} // namespace

// Builds the drag once and returns the same object afterwards. DragOut is a child of the
// controller, so it is deleted in the QObject destructor, when the controller's own members are
// already gone. The weak pointer reads null by then, and the callbacks answer with empty values
// instead of touching those members.
DragOut& PanelController::dragOut()
{
    if (m_dragOut)
        return *m_dragOut;
    DragOut::Host host;
    QPointer<PanelController> self(this);
    host.listed = [self] { return self ? self->m_model.history().clips() : QList<Clip>(); };
    host.selected = [self] { return self ? self->m_selectedIDs : QSet<QString>(); };
    // No scrolling here, so selecting the item does not move the strip under the pointer.
    host.selectOnly = [self](const QString& id) {
        if (self)
            self->selectOnly(id, false);
    };
    host.cancelPendingCollapse = [self] {
        if (self)
            self->m_pendingCollapse.clear();
    };
    // Without a window the frame is a null rectangle, which contains no point.
    host.shelfFrame = [self] { return self && self->m_window ? self->m_window->frameGeometry() : QRect(); };
    host.fadeShelf = [self](bool out) {
        if (self)
            self->fadeWindowForDrag(out);
    };
    // Undoes the input transparency that fadeWindowForDrag(true) sets. Fading back in restores
    // only the opacity, so the shelf takes clicks again through this callback.
    host.takeInput = [self] {
        if (self && self->m_window && self->m_window->windowHandle())
            self->m_window->windowHandle()->setFlag(Qt::WindowTransparentForInput, false);
    };
    host.hideShelf = [self] {
        if (self)
            self->hide(false);
    };
    host.fadeCards = [self](const QSet<QString>& ids, bool faded) {
        if (self)
            self->setDragFade(ids, faded);
    };
    // The target replaces the application remembered at the last show, both here and in the
    // model's paste. Both are set before copy(), whose last argument asks for the paste, so that
    // it already finds the new target.
    host.pasteInstead = [self](const QList<Clip>& cards, const RunningApplication& target) {
        if (!self)
            return;
        self->m_previousApp = target;
        self->m_model.paste().setPasteTarget(target);
        self->copy(cards, false, true);
    };
    host.droppedText = [self](const QString& text) {
        if (self)
            Q_EMIT self->textDropped(text);
    };
    m_dragOut = new DragOut(DragOut::Services { m_model, m_services.windows, m_services.directPaste, m_services.trust,
                                m_services.applicationInfo, m_services.scheduler },
        std::move(host), this);
    connect(
        m_dragOut, &DragOut::logged, this, [](const QString& line) { qCInfo(PasteStack::log()).noquote() << line; });
    return *m_dragOut;
}

void PanelController::prepareDrag(const Clip& clip) { dragOut().prepare(clip); }

// Copies the drag's state into the members behind draggingOut(), dragCount() and the other
// accessors. They are plain copies, so every start, move and end of a drag has to be followed by
// this call. Before the first drag they keep their defaults.
void PanelController::syncDragState()
{
    if (!m_dragOut)
        return;
    m_draggingOut = m_dragOut->draggingOut();
    m_draggingCards = m_dragOut->draggingCards();
    // Never below one: a count of 0 is stored as 1, a count of 3 stays 3.
    m_dragCount = std::max(1, m_dragOut->dragCount());
    m_dragClips = m_dragOut->dragClips();
    m_draggedIDs = m_dragOut->draggedIDs();
}

// The start callback captures the clip by value, so a cell that gets another clip must be bound
// again, or it would drag the old one.
void PanelController::bindDrag(ClipCell& cell, const Clip& clip)
{
    CardView* card = cell.card();
    if (!card)
        return;
    QPointer<PanelController> self(this);
    QPointer<CardView> view(card);
    card->dragData = [self, view, clip]() -> QMimeData* {
        if (!self)
            return nullptr;
        std::unique_ptr<QMimeData> data = self->dragOut().start(clip);
        // Synced right after the start, so the card's dragCount callback answers with this drag's
        // number, not the previous one's.
        self->syncDragState();
        // The shelf's own drop targets fade the travelling picture while it is over them.
        for (const QMetaObject::Connection& c : std::as_const(self->m_dropTargetWatch))
            QObject::disconnect(c);
        // Emptied before new connections are added, so watches left from an earlier drag cannot
        // fade that drag's card.
        self->m_dropTargetWatch.clear();
        if (self->m_window) {
            for (VelmoButton* button : self->m_window->findChildren<VelmoButton*>()) {
                if (!button->acceptDrops())
                    continue;
                // The card is the context object, so the connection ends with it. The list is
                // still needed because a card can outlive its drag.
                self->m_dropTargetWatch.append(
                    connect(button, &VelmoButton::dropTargetChanged, view, [view](bool targeted) {
                        if (view)
                            view->setDragFaded(targeted);
                    }));
            }
        }
        // Ownership passes to the caller.
        return data.release();
    };
    card->dragCount = [self] { return self ? self->m_dragCount : 1; };
    card->onDragMoved = [self](QPoint global) {
        if (!self)
            return;
        self->dragOut().moved(global);
        self->syncDragState();
    };
    // The drop target watches go first, so a button's late signal no longer changes the card's
    // fade while the drag finishes.
    card->onDragEnded = [self](QPoint global, Qt::DropAction action) {
        if (!self)
            return;
        for (const QMetaObject::Connection& c : std::as_const(self->m_dropTargetWatch))
            QObject::disconnect(c);
        self->m_dropTargetWatch.clear();
        self->dragOut().ended(global, action);
        self->syncDragState();
    };
}

// Fades only cards visible in the strip; the others are left as they are.
void PanelController::setDragFade(const QSet<QString>& ids, bool faded)
{
    if (!m_collection)
        return;
    const double seconds = VelmoTheme::reduceMotion() ? 0 : kFadeSeconds;
    for (int index : m_collection->visibleIndexes()) {
        // The strip's indexes may not match the rendered list: with 5 rendered clips, index 5 is
        // skipped rather than read past the end.
        if (index < 0 || index >= m_renderedClips.size() || !ids.contains(m_renderedClips.at(index).id))
            continue;
        if (ClipCell* cell = m_collection->cellForIndex(index); cell && cell->card())
            Motion::animate(cell->card(), "contentOpacity", faded ? kDraggedOpacity : 1.0, seconds);
    }
}

// The window is made transparent, not hidden, so it stays open during the drag and can fade back
// in.
void PanelController::fadeWindowForDrag(bool out)
{
    if (!m_window)
        return;
    if (out) {
        if (m_bubble)
            m_bubble->close(false);
        // The drop and the target's highlight reach whatever lies beneath the faded shelf.
        if (QWindow* handle = m_window->windowHandle())
            handle->setFlag(Qt::WindowTransparentForInput, true);
        Motion::animate(m_window, "windowOpacity", 0.0, VelmoTheme::reduceMotion() ? 0 : kFadeSeconds);
        return;
    }
    // Back in with the default timing, also under reduced motion.
    Motion::animate(m_window, "windowOpacity", 1.0, kFadeSeconds, QEasingCurve(QEasingCurve::InOutQuad));
}

// Needs both choosers, otherwise nothing happens. The saver is built on the first call and reused,
// so its callbacks read the controller's state when they run, not when they were made.
void PanelController::saveToDisk(const QList<Clip>& clips)
{
    if (!m_services.saveChooser || !m_services.folderChooser)
        return;
    if (!m_saver) {
        SaveToDisk::Host host;
        QPointer<PanelController> self(this);
        host.loadPayload = [self](const QString& id, std::function<void(std::optional<ClipboardPayload>)> done) {
            // The completion is called even without a controller, so the saver gets an answer for
            // every payload it asks for.
            if (!self) {
                done(std::nullopt);
                return;
            }
            self->m_model.paste().payload(id, self, std::move(done));
        };
        host.hideShelf = [self] {
            if (self)
                self->hide(false);
        };
        host.restorePrevious = [self] {
            if (self && self->m_previousApp && self->m_services.windows)
                self->m_services.windows->activateApplication(*self->m_previousApp);
        };
        host.savedFiles = [self](const QStringList& paths) {
            if (!self)
                return;
            QList<QUrl> urls;
            // fromLocalFile keeps special characters as part of the path: in "/tmp/a#b.png" the
            // "#" does not start a fragment.
            for (const QString& path : paths)
                urls.append(QUrl::fromLocalFile(path));
            Q_EMIT self->filesSaved(urls);
        };
        host.report = [self](const QString& message) {
            if (!self)
                return;
            // Set before changed() is emitted, so whoever reacts to the signal already reads the
            // new message.
            self->m_model.line().setMessage(message);
            // The shelf is hidden: the line shows at the next reload, which only a failed write asks for now.
            if (message == SaveToDisk::nothingToSave())
                return;
            Q_EMIT self->m_model.changed();
            // A failed write is said at once and whole, where the user just chose the file.
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Velmo"), message, QMessageBox::Ok);
            box->setObjectName(QStringLiteral("saveFailure"));
            // The box has no parent, so closing it is what frees it. open() returns at once, and
            // the save does not wait for the user's answer.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        };
        host.startFolder = [] { return ScreenshotWatcher::suggestedFolder(); };
        m_saver = new SaveToDisk(std::move(host), *m_services.saveChooser, *m_services.folderChooser, this);
    }
    m_saver->save(clips);
}

} // namespace velmo
