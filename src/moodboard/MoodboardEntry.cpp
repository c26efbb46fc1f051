/*
 * Takes clips from the shelf to an open moodboard sheet. The clips become tiles, a worker thread
 * builds the board from them, and the finished view is hung in one reusable panel. Both waits let
 * the shelf change meanwhile, so its state is captured at the start and its widgets are checked
 * again before use. The sheet's signals lead back to the model, which pastes or copies the result.
 */
#include "moodboard/MoodboardEntry.h"

#include "app/model/AppModel.h"
#include "app/model/CopyPaste.h"
#include "app/model/MessageLine.h"
#include "moodboard/Moodboard.h"
#include "moodboard/MoodboardFormat.h"
#include "moodboard/MoodboardItems.h"
#include "moodboard/MoodboardStyle.h"
#include "moodboard/MoodboardView.h"
#include "platform/AccessibilityTrust.h"
#include "platform/FutureReply.h"
#include "theme/AnchoredPanel.h"
#include "theme/ThemeFonts.h"

#include <QScreen>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace velmo {

MoodboardEntry::MoodboardEntry(
    AppModel& model, MoodboardSources& sources, Scheduler& scheduler, AccessibilityTrust* trust, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_sources(sources)
    , m_scheduler(scheduler)
    , m_trust(trust)
    , m_panel(std::make_unique<AnchoredPanel>())
{
    MoodboardStyle::prepareFonts();
    // Routes the panel's keys to popoverKey, which passes them to the current sheet and reports
    // them unhandled when there is none.
    m_panel->setKeys(this);
    m_panel->setTakesKeyboard(true);
}

bool MoodboardEntry::popoverKey(QKeyEvent* event) { return m_view && m_view->handleKey(event); }

MoodboardEntry::~MoodboardEntry() = default;

// Works in text points and scales back to pixels at the end. With scale 1, a 1440 × 900 screen at
// the origin and a bottom shelf starting at 640, the room gives 610 × 1400 points, which the caps
// turn into a sheet of 860 × 600.
QSize MoodboardEntry::sheetSize(const QRect& screen, const QRect& shelf, std::optional<ShelfEdge> edge)
{
    // Below a top shelf, the screen's height beside a side shelf, above it otherwise (also before any layout).
    int room = 0;
    if (edge == ShelfEdge::top)
        room = screen.bottom() - shelf.bottom();
    else if (edge == ShelfEdge::left || edge == ShelfEdge::right)
        room = screen.height();
    else
        room = shelf.top() - screen.top();
    // Sizes are in points of text (see the sheet); the least height keeps the format note clear of the
    // buttons below it.
    const double s = ThemeFonts::pointScale();
    const double h = std::max(room / s - 30, double(minSheetHeight));
    // Beside a side shelf only the width the shelf leaves is the sheet's.
    const bool side = edge == ShelfEdge::left || edge == ShelfEdge::right;
    const double w = (side ? screen.width() - shelf.width() : screen.width()) / s - 40;
    return QSize(int(std::round(std::min(w, 860.0) * s)), int(std::round(std::min(h, 600.0) * s)));
}

// The middle of the content's edge that faces the free part of the screen, in the content's own
// coordinates.
QPoint MoodboardEntry::sheetAnchor(const QSize& content, std::optional<ShelfEdge> edge)
{
    return { content.width() / 2, edge == ShelfEdge::top ? content.height() - 1 : 0 };
}

// Centres the anchor in the width the shelf leaves, then converts it to the content's coordinates,
// so it may lie outside the content. With the screen from 0 and a right shelf's content at 1200,
// the middle is 600 and x becomes -600.
QPoint MoodboardEntry::sideSheetAnchor(const QRect& content, const QRect& screen, ShelfEdge edge)
{
    const int middle = edge == ShelfEdge::right
        ? (screen.left() + content.left()) / 2
        : (content.left() + content.width() + screen.left() + screen.width()) / 2;
    return { middle - content.left(), screen.top() - content.top() };
}

void MoodboardEntry::close() { m_panel->close(); }

void MoodboardEntry::show(const QList<Clip>& clips, const std::optional<QString>& title, QWidget* anchor)
{
    if (clips.isEmpty() || !shelfState)
        return;
    // A snapshot for the whole run: the edge and paste target stay those of the moment the sheet
    // was asked for.
    const ShelfState state = shelfState();
    if (!state.window || !state.content)
        return;
    // The button may be deleted while the tiles load; the guarded pointer then reads as null and
    // present uses its own anchor.
    QPointer<QWidget> anchorView(anchor);
    whenReady(MoodboardItems::items(clips, m_sources, this), this,
        [this, state, anchorView, title](const QList<MoodboardItem>& items) {
            if (items.isEmpty()) {
                m_model.line().setMessage(
                    QStringLiteral("Nothing to arrange · moodboards use images, links, colours and short text"));
                Q_EMIT statusChanged();
                return;
            }
            // Options are read before the worker starts and passed by value, so the worker touches
            // neither the model nor this object.
            const MoodboardOptions options = MoodboardOptions::load(m_model.defaults());
            auto built = QtConcurrent::run([items, options, title] { return Moodboard(items, options, title); });
            whenReady(built, this, [this, state, anchorView](const Moodboard& board) {
                // The shelf may have gone while the board was being built.
                if (!state.window || !state.content)
                    return;
                QScreen* screen = state.window->screen();
                const QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
                const QSize size = sheetSize(visible, state.window->frameGeometry(), state.edge);
                const std::optional<QString> id
                    = state.target ? std::optional<QString>(state.target->identifier) : std::nullopt;
                const auto recommended = MoodboardFormats::recommended(id);
                // Without a recommendation for the target application, the sheet starts on the web
                // format from the settings.
                const MoodboardFormat first = recommended.value_or(MoodboardFormats::webFormat(m_model.defaults()));
                // Pasting needs the setting, a trust object and its permission together; otherwise
                // the sheet gets no target name either.
                const bool pastes = m_model.paste().directPaste() && m_trust && m_trust->isTrusted();
                std::optional<QString> targetName;
                if (pastes && state.target && !state.target->name.isEmpty())
                    targetName = state.target->name;
                // Created without a parent: present either gets it adopted by the panel or deletes
                // it.
                auto* view
                    = new MoodboardView(MoodboardView::Setup { board, recommended, first, targetName, pastes, size },
                        m_model.defaults(), m_scheduler);
                present(state, anchorView, view);
            });
        });
}

void MoodboardEntry::present(const ShelfState& state, QPointer<QWidget> anchor, MoodboardView* view)
{
    // A paste closes the sheet before the payload is placed, while a copy leaves it open for
    // further use.
    connect(view, &MoodboardView::pasteReady, this, [this](const ClipboardPayload& payload) {
        m_panel->close();
        m_model.paste().placeMoodboard(payload, true);
    });
    connect(view, &MoodboardView::copyReady, this,
        [this](const ClipboardPayload& payload) { m_model.paste().placeMoodboard(payload, false); });
    connect(view, &MoodboardView::closeRequested, this, [this] { m_panel->close(); });
    QWidget* from = anchor;
    // Beside a side shelf the sheet opens in the room the shelf leaves, from its top: hung from a button in the
    // shelf it would cover the cards.
    const bool side = state.edge == ShelfEdge::left || state.edge == ShelfEdge::right;
    QScreen* screen = state.window->screen();
    if (side || !from || from->window() != state.window || !from->isVisible()) {
        // Reused between sheets, and made anew when the shelf's content widget is another one. It
        // lets clicks through to the cards beneath.
        if (!m_confirmationAnchor || m_confirmationAnchor->parentWidget() != state.content) {
            m_confirmationAnchor = new QWidget(state.content.data());
            m_confirmationAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        const QPoint at = side && screen
            ? sideSheetAnchor(QRect(state.content->mapToGlobal(QPoint(0, 0)), state.content->size()),
                screen->availableGeometry(), *state.edge)
            : sheetAnchor(state.content->size(), state.edge);
        m_confirmationAnchor->setGeometry(QRect(at, QSize(1, 1)));
        m_confirmationAnchor->show();
        from = m_confirmationAnchor.data();
    }
    // Held through a guarded pointer because showing the new sheet may already destroy the old
    // one, and the delete below must not repeat that.
    QPointer<MoodboardView> previous = m_view;
    m_view = view;
    m_panel->show(
        view, from, state.edge == ShelfEdge::top || side ? AnchoredPanel::Edge::Below : AnchoredPanel::Edge::Above);
    // The panel let go of the earlier sheet; it goes now, while the scheduler it uses is sure to live.
    if (previous && previous != view)
        delete previous.data();
    // A parent is the sign that the panel took the view. Without one nobody else owns it, so it is
    // deleted here and sheetShown is not emitted.
    if (!view->parentWidget()) {
        // The panel could not show (its anchor is not in a window): nothing opens.
        m_view = nullptr;
        delete view;
        return;
    }
    Q_EMIT sheetShown();
}

void MoodboardEntry::showBoard(const Board& board)
{
    // A pinboard that cannot be read is told on the shelf's status line, as a failed reload is.
    const QString name = board.name;
    // An unreadable board arrives as no value, whereas an empty one arrives as an empty list, for
    // which show returns without a message. With no button to hang from, present places its own
    // anchor.
    whenReady(m_model.history().boardItems(board.id, MoodboardItems::maxItems), this,
        [this, name](const std::optional<QList<Clip>>& clips) {
            if (clips)
                show(*clips, name, nullptr);
            else
                Q_EMIT statusChanged();
        });
}

} // namespace velmo
