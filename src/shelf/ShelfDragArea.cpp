/*
 * Lets cards be dragged out of the shelf and saves clips to disk. Binding a cell gives its card
 * callbacks that lead to one DragOut, which is built on first use and asks back through a host of
 * closures for the list, the selection, the window's frame and the fades. When a drag starts,
 * moves or ends, DragOut's dragged cards are copied into ShelfState. Saving runs through a
 * SaveToDisk that is built on the first save in the same way. Hiding, pasting, dropped text and
 * saved files leave as signals for the owner to act on.
 */
#include "shelf/ShelfDragArea.h"

#include "app/AppModel.h"
#include "capture/PasteStack.h"
#include "capture/ScreenshotWatcher.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "platform/WindowStack.h"
#include "shelf/CardStrip.h"
#include "shelf/DragOut.h"
#include "shelf/SaveToDisk.h"
#include "shelf/ShelfCards.h"
#include "shelf/ShelfPreviewArea.h"
#include "shelf/ShelfSelectionArea.h"
#include "shelf/ShelfState.h"
#include "theme/Motion.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QMimeData>
#include <QWindow>

namespace velmo {

namespace {
    constexpr double kShelfDragFadeSeconds = 0.18;
    constexpr qreal kShelfDragDraggedOpacity = 0.35;
} // namespace

ShelfDragArea::ShelfDragArea(Services services, QObject* parent)
    : QObject(parent)
    , m_s(std::move(services))
{
    // The press hands the clip over ahead of the drag itself, and builds the DragOut if there is
    // none yet.
    connect(&m_s.cards, &ShelfCards::pressed, this, [this](const Clip& clip) { dragOut().prepare(clip); });
    connect(&m_s.cards, &ShelfCards::cardBound, this, &ShelfDragArea::bind);
}

ShelfDragArea::~ShelfDragArea() = default;

// Asking does not build the DragOut: until something has needed one, the answer is simply false.
bool ShelfDragArea::draggingOut() const { return m_dragOut && m_dragOut->draggingOut(); }

DragOut& ShelfDragArea::dragOut()
{
    if (m_dragOut)
        return *m_dragOut;
    DragOut::Host host;
    // The closures hold a guarded pointer, which turns null once this object is destroyed. From
    // then on they return an empty value or do nothing.
    QPointer<ShelfDragArea> self(this);
    host.listed = [self] { return self ? self->m_s.model.clips() : QList<Clip>(); };
    host.selected = [self] { return self ? self->m_s.state.selectedIDs() : QSet<QString>(); };
    host.selectOnly = [self](const QString& id) {
        if (self)
            self->m_s.selection.selectOnly(id, false);
    };
    host.cancelPendingCollapse = [self] {
        if (!self)
            return;
        // This is a copy, so the change counts only once it is put back through the setter.
        ShelfSelection s = self->m_s.state.selection();
        s.dragStarted();
        self->m_s.state.setSelection(s);
    };
    host.shelfFrame = [self] { return self ? self->m_s.window.frameGeometry() : QRect(); };
    host.fadeShelf = [self](bool out) {
        if (self)
            self->fadeWindow(out);
    };
    host.takeInput = [self] {
        // Clears the flag that fadeWindow(true) sets. Fading back in leaves that flag alone, so
        // the shelf takes the mouse again only through this call.
        if (self && self->m_s.window.windowHandle())
            self->m_s.window.windowHandle()->setFlag(Qt::WindowTransparentForInput, false);
    };
    host.hideShelf = [self] {
        if (self)
            Q_EMIT self->hideRequested();
    };
    host.fadeCards = [self](const QSet<QString>& ids, bool faded) {
        if (self)
            self->fadeCards(ids, faded);
    };
    host.pasteInstead = [self](const QList<Clip>& cards, const RunningApplication& target) {
        if (!self)
            return;
        // State and model each keep a target, and both are set before the signal, because a
        // directly connected slot runs inside the emit and may read either one.
        self->m_s.state.setPasteTarget(target);
        self->m_s.model.setPasteTarget(target);
        Q_EMIT self->pasteRequested(cards);
    };
    host.droppedText = [self](const QString& text) {
        if (self)
            Q_EMIT self->textDropped(text);
    };
    m_dragOut = new DragOut(
        DragOut::Services { m_s.model, m_s.windows, m_s.directPaste, m_s.trust, m_s.applicationInfo, m_s.scheduler },
        std::move(host), this);
    connect(
        m_dragOut, &DragOut::logged, this, [](const QString& line) { qCInfo(PasteStack::log()).noquote() << line; });
    return *m_dragOut;
}

void ShelfDragArea::unwatchDropTargets()
{
    // Runs at the start of a drag as well as at its end, so connections from an earlier drag do
    // not pile up even if its end was not reported.
    for (const QMetaObject::Connection& c : std::as_const(m_dropTargetWatch))
        QObject::disconnect(c);
    m_dropTargetWatch.clear();
}

// Assigning the callbacks replaces those of an earlier binding, so a reused card drags the clip it
// shows now. The clip is captured as a copy and does not depend on the caller's reference.
void ShelfDragArea::bind(ClipCell& cell, const Clip& clip)
{
    CardView* card = cell.card();
    if (!card)
        return;
    QPointer<ShelfDragArea> self(this);
    QPointer<CardView> view(card);
    card->dragData = [self, view, clip]() -> QMimeData* {
        if (!self)
            return nullptr;
        // start() has to come before the next line: it goes through dragOut(), which makes sure
        // m_dragOut exists, and the dragged cards are read after it.
        std::unique_ptr<QMimeData> data = self->dragOut().start(clip);
        self->m_s.state.setDraggingCards(self->m_dragOut->draggingCards());
        // The shelf's own drop targets fade the travelling picture while it is over them.
        self->unwatchDropTargets();
        // The buttons are looked up at each drag start, so those made since the last drag are
        // included. Buttons that take no drops are passed over.
        for (VelmoButton* button : self->m_s.window.findChildren<VelmoButton*>()) {
            if (!button->acceptDrops())
                continue;
            // With the card as context, Qt drops the connection when the card is destroyed.
            self->m_dropTargetWatch.append(
                connect(button, &VelmoButton::dropTargetChanged, view, [view](bool targeted) {
                    if (view)
                        view->setDragFaded(targeted);
                }));
        }
        // Ownership passes to the caller; a null result stays null.
        return data.release();
    };
    // Never below 1: a missing DragOut gives 1, and a count of 0 becomes max(1, 0) = 1.
    card->dragCount = [self] { return self && self->m_dragOut ? std::max(1, self->m_dragOut->dragCount()) : 1; };
    card->onDragMoved = [self](QPoint global) {
        if (!self)
            return;
        self->dragOut().moved(global);
        self->m_s.state.setDraggingCards(self->m_dragOut->draggingCards());
    };
    card->onDragEnded = [self](QPoint global, Qt::DropAction action) {
        if (!self)
            return;
        // Unwatched first, so a button that changes its target state while the drop is handled no
        // longer fades the picture.
        self->unwatchDropTargets();
        self->dragOut().ended(global, action);
        self->m_s.state.setDraggingCards(self->m_dragOut->draggingCards());
    };
}

void ShelfDragArea::fadeCards(const QSet<QString>& ids, bool faded)
{
    const double seconds = VelmoTheme::reduceMotion() ? 0 : kShelfDragFadeSeconds;
    const QList<Clip>& rendered = m_s.state.renderedClips();
    // Only cards with a cell in view are animated. The strip's indexes are checked against the
    // rendered list: with 5 clips, index 5 is skipped instead of read past the end.
    for (int index : m_s.strip.visibleIndexes()) {
        if (index < 0 || index >= rendered.size() || !ids.contains(rendered.at(index).id))
            continue;
        // Fading goes to 0.35 and back to 1.0 over 0.18 seconds, or in 0 seconds under reduced
        // motion.
        if (ClipCell* cell = m_s.strip.cellForIndex(index); cell && cell->card())
            Motion::animate(cell->card(), "contentOpacity", faded ? kShelfDragDraggedOpacity : 1.0, seconds);
    }
}

void ShelfDragArea::fadeWindow(bool out)
{
    if (out) {
        m_s.preview.close(false);
        // The drop and the target's highlight reach whatever lies beneath the faded shelf.
        if (QWindow* handle = m_s.window.windowHandle())
            handle->setFlag(Qt::WindowTransparentForInput, true);
        // The window becomes fully transparent but stays open; hiding it is a separate step, asked
        // for through hideShelf.
        Motion::animate(&m_s.window, "windowOpacity", 0.0, VelmoTheme::reduceMotion() ? 0 : kShelfDragFadeSeconds);
        return;
    }
    // Back in with the default timing, also under reduced motion.
    Motion::animate(&m_s.window, "windowOpacity", 1.0, kShelfDragFadeSeconds, QEasingCurve(QEasingCurve::InOutQuad));
}

void ShelfDragArea::saveToDisk(const QList<Clip>& clips)
{
    // Both choosers are needed even if a save would use just one, since the saver below takes
    // references to both.
    if (!m_s.saveChooser || !m_s.folderChooser)
        return;
    if (!m_saver) {
        SaveToDisk::Host host;
        QPointer<ShelfDragArea> self(this);
        host.loadPayload = [self](const QString& id, std::function<void(std::optional<ClipboardPayload>)> done) {
            // The callback is answered even when this object is gone, so the caller is not left
            // waiting for a payload.
            if (!self) {
                done(std::nullopt);
                return;
            }
            self->m_s.model.payload(id, self, std::move(done));
        };
        host.hideShelf = [self] {
            if (self)
                Q_EMIT self->hideRequested();
        };
        // Brings the paste target's application to the front; without a target or a window stack
        // the focus stays where it is.
        host.restorePrevious = [self] {
            if (self && self->m_s.state.pasteTarget() && self->m_s.windows)
                self->m_s.windows->activateApplication(*self->m_s.state.pasteTarget());
        };
        host.savedFiles = [self](const QStringList& paths) {
            if (!self)
                return;
            QList<QUrl> urls;
            for (const QString& path : paths)
                urls.append(QUrl::fromLocalFile(path));
            Q_EMIT self->filesSaved(urls);
        };
        host.report = [self](const QString& message) {
            if (!self)
                return;
            self->m_s.model.setMessage(message);
            // The shelf is hidden: the line shows at the next reload, which only a failed write asks for now.
            if (message == SaveToDisk::nothingToSave())
                return;
            Q_EMIT self->m_s.model.changed();
            // A failed write is said at once and whole, where the user just chose the file.
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Velmo"), message, QMessageBox::Ok);
            box->setObjectName(QStringLiteral("saveFailure"));
            // The box has no parent, so this attribute is what frees it. open() returns at once,
            // and the box outlives this call.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        };
        host.startFolder = [] { return ScreenshotWatcher::suggestedFolder(); };
        m_saver = new SaveToDisk(std::move(host), *m_s.saveChooser, *m_s.folderChooser, this);
    }
    m_saver->save(clips);
}

} // namespace velmo
