/*
 * Connects card presses and drags to a DragOut made on demand, and saves to a saver made on
 * demand, then turns what the two report into changes of the shelf's state, window and cards. A
 * press prepares the drag, the callbacks that bind() puts on a card start and end it, and pointer
 * moves in between go straight to moved(). DragOut's signals come back here to fade cards or the
 * window and to ask for a paste. Both helpers are children of this object and are connected once,
 * when made.
 */
#include "shelf/drag/ShelfDragArea.h"

#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/model/MessageLine.h"
#include "capture/PasteStack.h"
#include "capture/ScreenshotWatcher.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "platform/FutureReply.h"
#include "platform/WindowStack.h"
#include "shelf/ShelfCards.h"
#include "shelf/ShelfPreviewArea.h"
#include "shelf/ShelfState.h"
#include "shelf/drag/DragOut.h"
#include "shelf/drag/SaveToDisk.h"
#include "shelf/selection/ShelfSelectionArea.h"
#include "shelf/strip/CardStrip.h"
#include "theme/Motion.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QMimeData>
#include <QPromise>
#include <QWindow>

namespace velmo {

namespace {
    constexpr double kShelfDragFadeSeconds = 0.18;
    constexpr qreal kShelfDragDraggedOpacity = 0.35;
} // namespace

// The press is passed on before the card reports any movement, so prepare() has run by the time
// dragData asks for the drag's contents. It is also what normally creates DragOut.
ShelfDragArea::ShelfDragArea(Services services, QObject* parent)
    : QObject(parent)
    , m_s(std::move(services))
{
    connect(&m_s.cards, &ShelfCards::pressed, this, [this](const Clip& clip) { dragOut().prepare(clip); });
    connect(&m_s.cards, &ShelfCards::cardBound, this, &ShelfDragArea::bind);
}

ShelfDragArea::~ShelfDragArea() = default;

QSet<QString> ShelfDragArea::selectedIDs() const { return m_s.state.selectedIDs(); }

void ShelfDragArea::selectOnly(const QString& id) { m_s.selection.selectOnly(id, false); }

// The selection is read as a copy, so dragStarted() changes nothing in the shelf until the copy is
// put back.
void ShelfDragArea::cancelPendingCollapse()
{
    ShelfSelection selection = m_s.state.selection();
    selection.dragStarted();
    m_s.state.setSelection(selection);
}

QRect ShelfDragArea::shelfFrame() const { return m_s.window.frameGeometry(); }

// Asks without creating: before the first press there is no DragOut, and the answer is false.
bool ShelfDragArea::draggingOut() const { return m_dragOut && m_dragOut->draggingOut(); }

DragOut& ShelfDragArea::dragOut()
{
    if (m_dragOut)
        return *m_dragOut;
    // This object is passed twice: first as the host that answers for the selection and the
    // shelf's frame, then as the QObject parent.
    m_dragOut = new DragOut(DragOut::Services { m_s.history, m_s.paste, m_s.line, m_s.demo, m_s.windows,
                                m_s.directPaste, m_s.trust, m_s.applicationInfo, m_s.scheduler },
        *this, this);
    connect(
        m_dragOut, &DragOut::logged, this, [](const QString& line) { qCInfo(PasteStack::log()).noquote() << line; });
    connect(m_dragOut, &DragOut::draggingChanged, &m_s.state, &ShelfState::setDraggingCards);
    connect(m_dragOut, &DragOut::shelfFadeRequested, this, &ShelfDragArea::fadeWindow);
    connect(m_dragOut, &DragOut::cardsFaded, this, &ShelfDragArea::fadeCards);
    connect(m_dragOut, &DragOut::hideRequested, this, &ShelfDragArea::hideRequested);
    connect(m_dragOut, &DragOut::textDropped, this, &ShelfDragArea::textDropped);
    // Undoes the input flag that fadeWindow(true) sets. Fading back in restores only the opacity,
    // so without this the shelf would be visible while clicks went through it.
    connect(m_dragOut, &DragOut::inputRestored, this, [this] {
        if (QWindow* handle = m_s.window.windowHandle())
            handle->setFlag(Qt::WindowTransparentForInput, false);
    });
    connect(
        m_dragOut, &DragOut::pasteRequested, this, [this](const QList<Clip>& cards, const RunningApplication& target) {
            // Both the shelf's state and the paste service get the target before the signal goes
            // out, so a directly connected receiver already pastes into the application of the
            // drop.
            m_s.state.setPasteTarget(target);
            m_s.paste.setPasteTarget(target);
            Q_EMIT pasteRequested(cards);
        });
    return *m_dragOut;
}

void ShelfDragArea::unwatchDropTargets()
{
    for (const QMetaObject::Connection& c : std::as_const(m_dropTargetWatch))
        QObject::disconnect(c);
    // Emptied so that the next drag's connections do not pile up on stale ones.
    m_dropTargetWatch.clear();
}

void ShelfDragArea::bind(ClipCell& cell, const Clip& clip)
{
    CardView* card = cell.card();
    if (!card)
        return;
    // Cells are reused: the connection is made once per card.
    connect(card, &CardView::dragMoved, this, &ShelfDragArea::cardDragMoved, Qt::UniqueConnection);
    // Kept: the card keeps these, and its drag's end comes out of a nested event loop in which the shelf may go.
    QPointer<ShelfDragArea> self(this);
    QPointer<CardView> view(card);
    // Assigned anew at each binding, unlike the connection above, because the lambda carries the
    // clip by value: a reused card would otherwise drag the item it showed before.
    card->dragData = [self, view, clip]() -> CardView::DragStart {
        if (!self)
            return {};
        std::unique_ptr<QMimeData> data = self->dragOut().start(clip);
        // The shelf's own drop targets fade the travelling picture while it is over them.
        self->unwatchDropTargets();
        // Looked up at each start of a drag, so buttons added to the window since the last one are
        // watched too. The card is the context of the connection, which therefore ends with the
        // card even if the drag's end is not reported.
        for (VelmoButton* button : self->m_s.window.findChildren<VelmoButton*>()) {
            if (!button->acceptDrops())
                continue;
            self->m_dropTargetWatch.append(
                connect(button, &VelmoButton::dropTargetChanged, view, [view](bool targeted) {
                    if (view)
                        view->setDragFaded(targeted);
                }));
        }
        // Called when the drag is over. The shelf is checked again here, since it may have been
        // destroyed between the start and this call.
        return { std::move(data), [self](QPoint global, Qt::DropAction action) {
                    if (!self)
                        return;
                    self->unwatchDropTargets();
                    self->dragOut().ended(global, action);
                } };
    };
    // A card counts as at least one: without a shelf or a DragOut the answer is 1, a count of 0
    // also gives 1, and a count of 3 stays 3. Asking does not create DragOut.
    card->dragCount = [self] { return self && self->m_dragOut ? std::max(1, self->m_dragOut->dragCount()) : 1; };
}

void ShelfDragArea::cardDragMoved(QPoint global) { dragOut().moved(global); }

void ShelfDragArea::fadeCards(const QSet<QString>& ids, bool faded)
{
    const double seconds = VelmoTheme::reduceMotion() ? 0 : kShelfDragFadeSeconds;
    const QList<Clip>& rendered = m_s.state.renderedClips();
    for (int index : m_s.strip.laidOutIndexes()) {
        // The strip's indexes may not match the rendered list at this moment, so the range is
        // checked before the clip is read.
        if (index < 0 || index >= rendered.size() || !ids.contains(rendered.at(index).id))
            continue;
        // A laid-out index may still have no cell, or a cell without a card; those are passed
        // over.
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
        // Only the opacity goes to 0. The window stays shown, which is why it needs the flag above
        // to let the pointer through.
        Motion::animate(&m_s.window, "windowOpacity", 0.0, VelmoTheme::reduceMotion() ? 0 : kShelfDragFadeSeconds);
        return;
    }
    // Back in with the default timing, also under reduced motion.
    Motion::animate(&m_s.window, "windowOpacity", 1.0, kShelfDragFadeSeconds, QEasingCurve(QEasingCurve::InOutQuad));
}

// The two kinds of message are told apart by their text, so nothingToSave() has to return the very
// sentence that the saver reported.
void ShelfDragArea::report(const QString& message)
{
    // The shelf is hidden: the line shows at the next reload, which only a failed write asks for now.
    if (message == SaveToDisk::nothingToSave()) {
        m_s.line.setMessage(message);
        return;
    }
    m_s.line.announce(message);
    // A failed write is said at once and whole, where the user just chose the file.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Velmo"), message, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("saveFailure"));
    // The box has no parent, so this attribute is what frees it. open() returns at once, and the
    // save does not wait for the user's answer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void ShelfDragArea::saveToDisk(const QList<Clip>& clips)
{
    // Both choosers are required, even for a single file, because the saver takes them by
    // reference and is built with both.
    if (!m_s.saveChooser || !m_s.folderChooser)
        return;
    if (!m_saver) {
        SaveToDisk::Services services;
        // The saver is ours: it never loads once we are gone.
        services.loadPayload = [this](const QString& id) { return m_s.paste.payload(id); };
        services.startFolder = [] { return ScreenshotWatcher::suggestedFolder(); };
        m_saver = new SaveToDisk(std::move(services), *m_s.saveChooser, *m_s.folderChooser, this);
        connect(m_saver, &SaveToDisk::hideRequested, this, &ShelfDragArea::hideRequested);
        connect(m_saver, &SaveToDisk::previousRequested, this, [this] {
            // The paste target serves as the application to bring back. With no target or no
            // window service, nothing is activated.
            if (m_s.state.pasteTarget() && m_s.windows)
                m_s.windows->activateApplication(*m_s.state.pasteTarget());
        });
        connect(m_saver, &SaveToDisk::filesSaved, this, [this](const QStringList& paths) {
            QList<QUrl> urls;
            // fromLocalFile() escapes characters that have a meaning in a URL: a file named
            // "a#2.png" keeps its whole name instead of losing "#2.png" to the fragment.
            for (const QString& path : paths)
                urls.append(QUrl::fromLocalFile(path));
            Q_EMIT filesSaved(urls);
        });
        connect(m_saver, &SaveToDisk::reported, this, &ShelfDragArea::report);
    }
    m_saver->save(clips);
}

} // namespace velmo
