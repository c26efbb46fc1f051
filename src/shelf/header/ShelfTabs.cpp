/*
 * Keeps the row of tabs in step with the model's query: built-in tabs first, then one per
 * pinboard. A click goes through a choose method to apply, which writes the tab's filter into the
 * query, selects the matching tab and refreshes the list. The selection is derived from the query
 * by tabFor, so a query changed elsewhere shows after a call to update. After the model's
 * pinboards change, rebuild must run to match the buttons to them. Cards dropped on a pinboard's
 * tab are checked against the listed items before they are pinned.
 */
#include "shelf/header/ShelfTabs.h"

#include "app/model/HistoryList.h"
#include "app/model/ItemEdits.h"
#include "app/model/MessageLine.h"
#include "shelf/drag/DragContent.h"
#include "theme/BoardPalette.h"
#include "theme/MenuPopover.h"
#include "theme/Motion.h"
#include "theme/TabStrip.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoButton.h"

#include <QLoggingCategory>
#include <QSet>
#include <QWidget>

namespace velmo {

namespace {
    const QString kDeleteAllHint = QStringLiteral(" · right-click to delete all");
    Q_LOGGING_CATEGORY(lcShelfTabs, "app.velmo.shelf.tabs")
} // namespace

const QList<TypeTab>& ShelfTabs::typeTabs()
{
    // Text and Code share one kind and differ only in the last flag. The order here is also that
    // of m_typeButtons, which tabFor looks up by the same index.
    static const QList<TypeTab> tabs {
        { QStringLiteral("Text"), ClipKind::text, false },
        { QStringLiteral("Links"), ClipKind::link, false },
        { QStringLiteral("Images"), ClipKind::image, false },
        { QStringLiteral("Code"), ClipKind::text, true },
        { QStringLiteral("Files"), ClipKind::file, false },
    };
    return tabs;
}

ShelfTabs::ShelfTabs(HistoryList& history, ItemEdits& edits, MessageLine& line, QObject* parent)
    : QObject(parent)
    , m_history(history)
    , m_edits(edits)
    , m_line(line)
    , m_strip(new TabStrip)
    , m_overflowMenu(new MenuPopover(this))
{
    m_strip->setObjectName(QStringLiteral("shelfTabs"));
    m_strip->overflowButton()->setToolTip(QStringLiteral("More tabs"));
    m_strip->overflowButton()->setAccessibleName(QStringLiteral("More tabs"));
    connect(m_strip, &TabStrip::overflowRequested, this, &ShelfTabs::showOverflowMenu);

    m_all = makeTab(QStringLiteral("All"));
    m_all->setToolTip(QStringLiteral("Everything · right-click to delete all"));
    connect(m_all, &VelmoButton::clicked, this, [this] { chooseType(std::nullopt, false); });
    connect(m_all, &VelmoButton::rightClicked, this,
        [this] { Q_EMIT clearMenuRequested(std::nullopt, false, QStringLiteral("All"), m_all); });

    for (const TypeTab& row : typeTabs()) {
        VelmoButton* button = makeTab(row.title);
        button->setToolTip(row.title + kDeleteAllHint);
        connect(button, &VelmoButton::clicked, this, [this, row] { chooseType(row.kind, row.codeOnly); });
        connect(button, &VelmoButton::rightClicked, this,
            [this, row, button] { Q_EMIT clearMenuRequested(row.kind, row.codeOnly, row.title, button); });
        m_typeButtons.append(button);
    }

    m_snippets = makeTab(QStringLiteral("Shortcuts"));
    m_snippets->setToolTip(QStringLiteral("Items with a text shortcut · right-click to remove all shortcuts"));
    connect(m_snippets, &VelmoButton::clicked, this, [this] { chooseSnippets(); });
    connect(m_snippets, &VelmoButton::rightClicked, this, [this] { Q_EMIT snippetsMenuRequested(m_snippets); });

    rebuild();
}

ShelfTabs::~ShelfTabs()
{
    // The strip owns the buttons; it belongs to the header once placed, else to us.
    if (m_strip && !m_strip->parent())
        delete m_strip.data();
}

VelmoButton* ShelfTabs::makeTab(const QString& title)
{
    auto* button = new VelmoButton(title, std::nullopt, VelmoButton::Style::Tab);
    button->setFixedHeight(kTabHeight);
    return button;
}

VelmoButton* ShelfTabs::boardButton(const QString& boardID) const { return m_boardButtons.value(boardID); }

QList<VelmoButton*> ShelfTabs::builtInTabs() const
{
    QList<VelmoButton*> tabs { m_all };
    tabs += m_typeButtons;
    tabs.append(m_snippets);
    return tabs;
}

// Follows the model's present order of pinboards; one without a button yet, added since the last
// rebuild, is skipped.
QList<VelmoButton*> ShelfTabs::orderedTabs() const
{
    QList<VelmoButton*> tabs = builtInTabs();
    for (const Board& board : m_history.boards())
        if (VelmoButton* button = m_boardButtons.value(board.id))
            tabs.append(button);
    return tabs;
}

int ShelfTabs::requiredWidth() const { return m_strip ? m_strip->minimumSizeHint().width() : 0; }

int ShelfTabs::leastWidth() const { return m_strip ? m_strip->leastWidth() : 0; }

// Leaves out tabs not yet placed in a widget, hidden ones, and those the strip has detached for
// lack of room.
QList<VelmoButton*> ShelfTabs::visibleTabs() const
{
    QList<VelmoButton*> visible;
    for (VelmoButton* tab : orderedTabs())
        if (tab->parentWidget() && !tab->isHidden() && !(m_strip && m_strip->isDetached(tab)))
            visible.append(tab);
    return visible;
}

bool ShelfTabs::boardsChanged() const { return m_history.boards() != m_renderedBoards; }

void ShelfTabs::rebuild()
{
    m_renderedBoards = m_history.boards();
    QHash<QString, QPointer<VelmoButton>> buttons;
    // Kept: a tab's drop handler is called by the tab, which the strip may hold on to after we are gone.
    QPointer<ShelfTabs> self(this);
    for (const Board& board : m_renderedBoards) {
        VelmoButton* button = m_boardButtons.value(board.id);
        if (!button)
            button = makeTab(board.name);
        button->setText(board.name);
        button->setAccessibleName(QStringLiteral("Pinboard ") + board.name);
        button->setDotColor(BoardPalette::color(board.color));
        button->setToolTip(board.name + QStringLiteral(" · drop cards here to pin them"));
        QPointer<VelmoButton> weakButton(button);
        // A kept button is wired again for the board as it is now.
        disconnect(button, nullptr, this, nullptr);
        // Without the disconnect above, each rebuild would add another connection, and one
        // right-click would ask for several menus, the older ones with outdated board data. The
        // lambdas hold a copy of the board, so a renamed pinboard needs this new wiring.
        connect(button, &VelmoButton::clicked, this, [this, board] { chooseBoard(board); });
        connect(button, &VelmoButton::rightClicked, this,
            [this, board, button] { Q_EMIT boardMenuRequested(board, button); });
        button->setDropHandler([self, board, weakButton](const QByteArray& ids, bool fromThisProcess) {
            return self && weakButton && self->drop(board, ids, fromThisProcess, weakButton);
        });
        buttons.insert(board.id, button);
    }
    // Buttons of deleted pinboards are left out of the strip, which lets go of them.
    m_boardButtons = buttons;

    // Read only after m_boardButtons is replaced, since orderedTabs looks the pinboards' buttons
    // up there.
    const QList<VelmoButton*> tabs = orderedTabs();
    const qsizetype builtIn = builtInTabs().size();
    QList<int> priorities;
    // Seven built-in tabs come first: with two pinboards, indexes 0 to 6 get the built-in
    // priority, 7 and 8 the pinboard one.
    for (qsizetype i = 0; i < tabs.size(); ++i)
        priorities.append(i < builtIn ? kBuiltInPriority : kBoardPriority);
    if (m_strip)
        m_strip->setTabs(tabs, priorities);
    update();
}

// The order of the checks decides: a pinboard wins over everything else in the query, then the
// shortcuts filter, and then a query with neither kind nor codeOnly means All. A query for text
// with codeOnly set matches Code, not Text. Null when no tab fits, such as for a pinboard without
// a button.
VelmoButton* ShelfTabs::tabFor(const ClipQuery& query) const
{
    if (query.boardID)
        return m_boardButtons.value(*query.boardID);
    if (query.snippetsOnly)
        return m_snippets;
    if (!query.kind && !query.codeOnly)
        return m_all;
    const QList<TypeTab>& rows = typeTabs();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].kind == query.kind && rows[i].codeOnly == query.codeOnly)
            return m_typeButtons.value(i);
    return nullptr;
}

void ShelfTabs::update()
{
    if (!m_strip)
        return;
    VelmoButton* wanted = tabFor(m_history.query());
    // Compared before select changes the current tab, so that repeated updates log nothing.
    const bool changed = m_strip->current() != wanted;
    m_strip->select(wanted);
    // Which tab shows as selected, by place and kind (never a pinboard's name).
    if (changed && m_strip->current()) {
        const QList<VelmoButton*> tabs = orderedTabs();
        qCDebug(lcShelfTabs).nospace() << "selected tab " << tabs.indexOf(m_strip->current()) + 1 << " of "
                                       << tabs.size() << (m_history.query().boardID ? " (pinboard)" : " (built in)");
    }
}

void ShelfTabs::apply(const ClipQuery& wanted)
{
    // Takes over just the four fields a tab stands for; the rest of the query, such as the search
    // text, carries over from one tab to the next. The offset goes back to 0, since a position in
    // the old list means nothing in the new one.
    ClipQuery query = m_history.query();
    query.kind = wanted.kind;
    query.codeOnly = wanted.codeOnly;
    query.snippetsOnly = wanted.snippetsOnly;
    query.boardID = wanted.boardID;
    query.offset = 0;
    m_history.setQuery(query);
    update();
    m_history.refresh(false, false);
}

void ShelfTabs::chooseType(std::optional<ClipKind> kind, bool code)
{
    // Choosing the tab already in force does nothing, so the list is neither refreshed nor sent
    // back to its start. All is the case with no kind and code false.
    const ClipQuery& query = m_history.query();
    if (query.kind == kind && query.codeOnly == code && !query.boardID && !query.snippetsOnly)
        return;
    ClipQuery wanted;
    wanted.kind = kind;
    wanted.codeOnly = code;
    apply(wanted);
}

void ShelfTabs::chooseSnippets()
{
    if (m_history.query().snippetsOnly)
        return;
    ClipQuery wanted;
    wanted.snippetsOnly = true;
    apply(wanted);
}

void ShelfTabs::chooseBoard(const Board& board)
{
    if (m_history.query().boardID == board.id)
        return;
    ClipQuery wanted;
    wanted.boardID = board.id;
    apply(wanted);
}

void ShelfTabs::showOverflowMenu(QWidget* anchor)
{
    if (!m_strip)
        return;
    // The tabs without room in their order: pinboards, and on a very narrow row the last kind tabs too.
    QList<MenuEntry> rows;
    for (VelmoButton* tab : orderedTabs()) {
        if (!m_strip->isDetached(tab))
            continue;
        MenuEntry row;
        row.title = tab->text();
        row.dotColor = tab->dotColor();
        row.shortcut = tab->count();
        QPointer<VelmoButton> weakTab(tab);
        // Clicking the tab itself runs the same path as a click in the strip. The weak pointer
        // covers a tab deleted while the menu is open.
        row.action = [weakTab] {
            if (weakTab)
                weakTab->click();
        };
        rows.append(row);
    }
    if (rows.isEmpty())
        return;
    constexpr int kOverflowMenuWidth = 220;
    // The width grows with the text: at a point scale of 1.25, 220 becomes 275.
    m_overflowMenu->show(anchor, AnchoredPanel::Edge::Above, std::nullopt, std::nullopt, { rows },
        qRound(kOverflowMenuWidth * ThemeFonts::pointScale()));
}

void ShelfTabs::step(int delta)
{
    // Every tab is reached, those without room too: choosing one gives it a place in the strip.
    const QList<VelmoButton*> tabs = orderedTabs();
    const qsizetype n = tabs.size();
    if (n == 0)
        return;
    // With no tab selected the first one, All, is chosen whatever the delta.
    qsizetype target = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (tabs[i]->isSelected()) {
            // Wraps at both ends. With 9 tabs, stepping by -1 from index 0 gives -1 % 9 = -1, then
            // (-1 + 9) % 9 = 8, the last; adding n is needed because % keeps the sign in C++.
            target = ((i + delta) % n + n) % n;
            break;
        }
    }
    tabs[target]->click();
}

QString ShelfTabs::pinnedMessage(int count, const QString& boardName)
{
    if (count == 1)
        return QStringLiteral("Pinned to ") + boardName;
    // The name is appended after arg has run, so a %1 inside a pinboard's name stays as it is.
    return QStringLiteral("Pinned %1 items to ").arg(count) + boardName;
}

// Returns false, with nothing pinned and no message set, when no id is accepted. The message
// counts the accepted ids, not the dropped ones.
bool ShelfTabs::drop(const Board& board, const QByteArray& ids, bool fromThisProcess, VelmoButton* button)
{
    // The cards of a drag come from the model's list: an id not listed names no item the shelf dragged.
    QSet<QString> listed;
    for (const Clip& clip : m_history.clips())
        listed.insert(clip.id);
    const QStringList accepted
        = DragContent::acceptedIds(ids, fromThisProcess, [&listed](const QString& id) { return listed.contains(id); });
    if (accepted.isEmpty())
        return false;
    m_edits.pin(accepted, board);
    if (button)
        Motion::spring(button, "pressScale", 1.0, { 420, 24 });
    m_line.setMessage(pinnedMessage(int(accepted.size()), board.name));
    return true;
}

} // namespace velmo
