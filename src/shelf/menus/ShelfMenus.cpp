/*
 * Builds the shelf's popover menus and confirmations and runs what their rows stand for. A show
 * function turns its arguments into groups of rows, and a popover displays them; a chosen row
 * calls the host, the item edits, the text shortcuts or the reminders. Rows that delete or empty
 * something lead to a confirmation first: one of the builders here fills a Confirmation and
 * confirm() hangs it at a tiny anchor widget in the shelf's content view. Rows hold copies of
 * their items and pinboards, so a menu acts on what it was built for even if the list changes
 * while it is open. Work that opens another popover goes through later(), outside the call of the
 * row that asked for it.
 */
#include "shelf/menus/ShelfMenus.h"

#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/model/ItemReminders.h"
#include "app/model/MessageLine.h"
#include "app/model/TextShortcuts.h"
#include "app/prefs/ShortcutAction.h"
#include "app/prefs/ShortcutPreferences.h"
#include "app/services/ReminderCenter.h"
#include "model/ClipPresentation.h"
#include "platform/AccessibilityTrust.h"
#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"
#include "shelf/ItemOpening.h"
#include "shelf/header/BoardEditor.h"
#include "shelf/menus/ShelfMenuHost.h"
#include "theme/AnchoredPanel.h"
#include "theme/BoardPalette.h"
#include "theme/ClockText.h"
#include "theme/MenuContent.h"
#include "theme/MenuPopover.h"
#include "theme/ShortcutEditor.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoButton.h"

#include <QCursor>
#include <QLocale>
#include <QWidget>

namespace velmo {

namespace {
    // Ends the titles of rows that lead to a further step, such as an editor or a confirmation.
    const QString kEllipsis = QStringLiteral("\u2026");
    // Display text for the shortcut column of a confirmation's first row. It binds no key by
    // itself; confirm() preselects that row so that Return reaches it.
    const QString kReturn = QStringLiteral("\u21B5");

    // Fills in the four fields most rows need and leaves the rest of MenuEntry at its defaults.
    // Callers set `checked`, `enabled`, `destructive` or `dotColor` on the result before adding it
    // to a group.
    MenuEntry row(const QString& title, const QString& symbol, const QString& shortcut, std::function<void()> action)
    {
        MenuEntry entry;
        entry.title = title;
        entry.symbol = symbol;
        entry.shortcut = shortcut;
        entry.action = std::move(action);
        return entry;
    }

    // A heading sits in the same list as the rows below it, so it counts as an entry of its group.
    // Its action is an empty function rather than an unset one, because calling an unset
    // std::function throws.
    MenuEntry heading(const QString& title)
    {
        MenuEntry entry;
        entry.title = title;
        entry.heading = true;
        entry.action = [] {};
        return entry;
    }

    // " 3 Items" for three targets, nothing for one.
    QString countSuffix(qsizetype n)
    {
        // The text brings its own leading space, so callers append it straight to a word: "Copy"
        // becomes "Copy 3 Items", and for one target stays "Copy".
        return n == 1 ? QString() : QStringLiteral(" ") + QString::number(n) + QStringLiteral(" Items");
    }

    // "code snippets" -> "Code Snippets".
    QString capitalised(const QString& text)
    {
        QStringList words = text.split(QLatin1Char(' '));
        // Two spaces in a row give an empty part here, which has no first character to change.
        // Such parts stay in the list, so joining restores the original spacing.
        for (QString& word : words) {
            if (!word.isEmpty())
                word[0] = word[0].toUpper();
        }
        return words.join(QLatin1Char(' '));
    }

    // Menu widths are in points, as the menus' fonts are.
    int points(int width) { return qRound(width * ThemeFonts::pointScale()); }

    // Takes the place of the accessibility service when the caller supplies none, so that m_trust
    // can be a plain reference and its users need no null check. With it the first row of the item
    // menu reads "Copy", not "Paste".
    class Untrusted final : public AccessibilityTrust {
    public:
        bool isTrusted() override { return false; }
        bool requestTrust() override { return false; }
    };

    QString quoted(const QString& name) { return QStringLiteral("\u201C") + name + QStringLiteral("\u201D"); }
} // namespace

// Three services may be absent: without `trust` the Untrusted fallback is used, without `clock`
// the system time, and without `desktop` there is no ItemOpening and so no row that reveals a
// file. m_trust may refer to the object m_untrusted owns, so m_untrusted has to be initialised
// first. The popovers and editors are children of this object and are destroyed with it.
ShelfMenus::ShelfMenus(Services services, QObject* parent)
    : QObject(parent)
    , pointer([] { return QCursor::pos(); })
    , m_history(services.history)
    , m_edits(services.edits)
    , m_paste(services.paste)
    , m_line(services.line)
    , m_textShortcuts(services.textShortcuts)
    , m_reminders(services.reminders)
    , m_demo(services.demo)
    , m_host(services.host)
    , m_shortcuts(services.shortcuts)
    , m_untrusted(services.trust ? nullptr : std::make_unique<Untrusted>())
    , m_trust(services.trust ? *services.trust : *m_untrusted)
    , m_scheduler(services.scheduler)
    , m_clock(services.clock ? std::move(services.clock) : [] { return QDateTime::currentDateTime(); })
    , m_opening(services.desktop ? std::make_unique<ItemOpening>(*services.desktop) : nullptr)
    , m_itemMenu(new MenuPopover(this))
    , m_boardMenu(new MenuPopover(this))
    , m_deleteConfirmation(new MenuPopover(this))
    , m_boardEditor(new BoardEditor(this))
    , m_shortcutEditor(new ShortcutEditor(m_trust, this))
{
    // A confirmation's title names what it acts on (a pinboard, a count): it is never cut.
    m_deleteConfirmation->setTitleLines(MenuContent::TitleLines::wrap);
}

// The anchor is a child of the shelf's content view, not of this object, so it would otherwise
// stay behind in that view after the menus are gone.
ShelfMenus::~ShelfMenus() { delete m_confirmationAnchor; }

// Queues the work with no delay instead of running it in place, so the row's action returns before
// another popover opens. `this` goes along as the scheduler's context object. Whatever the work
// uses may have changed by then, which is why callers test their anchor again inside it.
void ShelfMenus::later(std::function<void()> work)
{
    m_scheduler.after(Scheduler::Duration(0), this, [work = std::move(work)] { work(); });
}

// Gives the display text of the user's binding, or of the default binding when there are no
// shortcut preferences. The text is read when a menu is built, so a changed binding appears the
// next time the menu opens. `action` is a ShortcutAction passed as an int.
QString ShelfMenus::binding(int action) const
{
    const auto which = ShortcutAction(action);
    return (m_shortcuts ? (*m_shortcuts)[which] : ShortcutActions::defaultShortcut(which)).display();
}

// --- Item menu ---------------------------------------------------------------------------------------------

QList<Clip> ShelfMenus::itemTargets(const Clip& clicked, const QSet<QString>& selected) const
{
    // A selection counts only when it has two or more items and includes the clicked one. With A
    // and B selected, a click on C gives just C, while a click on A gives A and B. Walking the
    // loaded clips, not the set, puts the targets in list order, since a QSet has no order;
    // selected items that are not loaded drop out.
    if (selected.size() >= 2 && selected.contains(clicked.id)) {
        QList<Clip> targets;
        for (const Clip& clip : m_history.clips()) {
            if (selected.contains(clip.id))
                targets.append(clip);
        }
        // A selection whose clicked item is no longer loaded does not stand for what was clicked.
        const bool holdsClicked
            = std::any_of(targets.begin(), targets.end(), [&](const Clip& clip) { return clip.id == clicked.id; });
        if (holdsClicked)
            return targets;
    }
    // The result holds at least the clicked item, so code that builds the menu can rely on a
    // target being there.
    return { clicked };
}

// Collects the groups in display order: copying, pinning, keeping, reminders for a single target,
// and Delete by itself at the end. Titles, check marks and the choice of rows are settled here
// from the targets' present state; the actions run later on copies of those targets. `anchor` is
// needed again by the rows that open an editor.
QList<QList<MenuEntry>> ShelfMenus::itemMenuGroups(const Clip& clicked, const QSet<QString>& selected, QWidget* anchor)
{
    const QList<Clip> targets = itemTargets(clicked, selected);
    const qsizetype n = targets.size();
    const QString suffix = countSuffix(n);
    const Clip item = clicked;
    // The rows can outlive both this object and the anchor widget, so both are held by QPointer.
    // The raw pointers that follow are used inside actions that first check `self`.
    QPointer<ShelfMenus> self(this);
    QPointer<QWidget> view(anchor);
    ShelfMenuHost* host = &m_host;
    ItemEdits* edits = &m_edits;
    TextShortcuts* shortcuts = &m_textShortcuts;
    // Each row does nothing once the menus (and so the shelf) are gone.
    auto guarded = [self](std::function<void()> work) {
        return [self, work = std::move(work)] {
            if (self)
                work();
        };
    };

    // Group 1: copying and opening.
    QList<MenuEntry> copying;
    // Decides the title alone: "Paste" needs both the direct paste setting and the accessibility
    // permission. The action asks the host to paste in either case.
    const bool pastes = m_paste.directPaste() && m_trust.isTrusted();
    copying.append(
        row((pastes ? QStringLiteral("Paste") : QStringLiteral("Copy")) + suffix, QStringLiteral("doc.on.doc"),
            binding(int(ShortcutAction::copy)), guarded([host, targets] { host->copy(targets, false, true); })));
    copying.append(row(QStringLiteral("Copy") + suffix + QStringLiteral(" as Plain Text"), QStringLiteral("textformat"),
        binding(int(ShortcutAction::plainCopy)), guarded([host, targets] { host->copy(targets, true, true); })));
    if (n >= 2)
        copying.append(row(QStringLiteral("Paste as Moodboard") + kEllipsis, QStringLiteral("square.grid.3x2"),
            PlatformTexts::moodboardShortcut(), guarded([host, targets] { host->showMoodboard(targets); })));
    if (n == 1) {
        copying.append(row(QStringLiteral("Preview"), QStringLiteral("eye"), binding(int(ShortcutAction::preview)),
            guarded([host, item] { host->showPreview(item); })));
        // Decided once: for a file it reads the file system.
        const ItemOpening::Action opening = ItemOpening::decide(item).action;
        // Links and files share the host's open() and differ in title and symbol. An item that can
        // merely be revealed gets no open row, just the file manager row below; an item with none
        // of these outcomes gets neither.
        if (opening == ItemOpening::Action::openLink)
            copying.append(row(QStringLiteral("Open Link"), QStringLiteral("safari"), PlatformTexts::openShortcut(),
                guarded([host, item] { host->open(item); })));
        if (opening == ItemOpening::Action::openFile)
            copying.append(row(QStringLiteral("Open"), QStringLiteral("arrow.up.forward.app"),
                PlatformTexts::openShortcut(), guarded([host, item] { host->open(item); })));
        if (m_opening && (opening == ItemOpening::Action::openFile || opening == ItemOpening::Action::reveal)) {
            // m_opening owns the opener, so this pointer is valid for as long as this object is.
            // The `self` check in guarded() runs before it is used.
            const ItemOpening* opener = m_opening.get();
            copying.append(row(PlatformTexts::revealInFileManager(), QStringLiteral("folder"), QString(),
                guarded([host, opener, item] {
                    // The file manager comes up over the shelf's place, as an opened file does.
                    if (opener->reveal(item))
                        host->hideShelf();
                })));
        }
    }
    // Gathers the images and videos among the targets, so the Save row can cover fewer items than
    // the rest of the menu. With five targets of which two are images, the row reads "Save 2
    // Images" and the other three are left out.
    QList<Clip> savable;
    int videos = 0;
    for (const Clip& target : targets) {
        const ClipPresentation kind = ClipPresentations::classify(target);
        if (kind == ClipPresentation::image || kind == ClipPresentation::video) {
            savable.append(target);
            videos += kind == ClipPresentation::video ? 1 : 0;
        }
    }
    if (!savable.isEmpty()) {
        // The title depends on how many of the `k` savable items are videos. One item names its
        // kind; for three items, three videos give "Save 3 Videos", none gives "Save 3 Images",
        // and one or two give "Save 3 Items".
        const qsizetype k = savable.size();
        QString title;
        if (k == 1)
            title = QStringLiteral("Save ") + (videos == 1 ? QStringLiteral("Video") : QStringLiteral("Image"))
                + QStringLiteral(" As") + kEllipsis;
        else
            title = QStringLiteral("Save ") + QString::number(k)
                + (videos == k ? QStringLiteral(" Videos")
                               : (videos == 0 ? QStringLiteral(" Images") : QStringLiteral(" Items")))
                + kEllipsis;
        copying.append(row(title, QStringLiteral("square.and.arrow.down"), QString(),
            guarded([host, savable] { host->saveToDisk(savable); })));
    }
    if (n >= 2)
        copying.append(row(QStringLiteral("Paste in Sequence"), QStringLiteral("square.stack.3d.up"),
            PlatformTexts::sequenceShortcut(), guarded([host, targets] { host->startStack(targets); })));

    // Group 2: pinboards.
    QList<MenuEntry> pinning;
    pinning.append(heading(
        n == 1 ? QStringLiteral("Pin to") : QStringLiteral("Pin ") + QString::number(n) + QStringLiteral(" items to")));
    for (const Board& board : m_history.boards()) {
        // A pinboard is checked when it holds all the targets, and choosing it then unpins them.
        // If two of three targets are on it, the row is unchecked and choosing it pins the whole
        // set, so a mixed selection is completed first and emptied by a second use.
        const bool pinned = std::all_of(
            targets.begin(), targets.end(), [&](const Clip& clip) { return clip.boardIDs.contains(board.id); });
        MenuEntry entry = row(board.name, QString(), QString(), guarded([edits, targets, board, pinned] {
            if (pinned)
                edits->unpin(targets, board);
            else
                edits->pin(idsOf(targets), board);
        }));
        entry.checked = pinned;
        entry.dotColor = BoardPalette::color(board.color);
        pinning.append(entry);
    }
    pinning.append(row(
        QStringLiteral("New Pinboard") + kEllipsis, QStringLiteral("plus"), QString(), guarded([self, targets, view] {
            // If the anchor has gone by the time this runs, view.data() is null and createBoard()
            // falls back to the host's add button, so the editor still has a place to open.
            self->later([self, targets, view] { self->createBoard(targets, view.data()); });
        })));

    // Group 3: keeping.
    QList<MenuEntry> keeping;
    // A mixed selection counts as not saved: the row then offers "Save for Later" and saves all
    // the targets. "Remove from Saved" appears once the last of them is saved.
    const bool allSaved = std::all_of(targets.begin(), targets.end(), [](const Clip& clip) { return clip.saved; });
    keeping.append(row(allSaved ? QStringLiteral("Remove from Saved") : QStringLiteral("Save for Later"),
        allSaved ? QStringLiteral("bookmark.slash") : QStringLiteral("bookmark"), binding(int(ShortcutAction::save)),
        guarded([edits, targets, allSaved] { edits->setSaved(targets, !allSaved); })));
    QSet<QString> abbreviations;
    bool everyHasOne = true;
    for (const Clip& target : targets) {
        if (target.abbreviation)
            abbreviations.insert(*target.abbreviation);
        else
            everyHasOne = false;
    }
    // The shared abbreviation exists when all the targets have one and it is the same. Two items
    // with "sig" share it; one with "sig" and one without do not, although the set has a single
    // entry, which is why `everyHasOne` is tracked separately. It is shown in the row and handed
    // to the editor as the current value.
    std::optional<QString> shared;
    if (abbreviations.size() == 1 && everyHasOne)
        shared = *abbreviations.begin();
    // "Change" appears as soon as one target has an abbreviation, even if the others have none or
    // theirs differ.
    QString shortcutTitle
        = abbreviations.isEmpty() ? QStringLiteral("Add Text Shortcut") : QStringLiteral("Change Text Shortcut");
    // The suffix starts with a space, so three targets give "Add Text Shortcut for 3 Items".
    if (n >= 2)
        shortcutTitle += QStringLiteral(" for") + suffix;
    shortcutTitle += kEllipsis;
    keeping.append(row(shortcutTitle, QStringLiteral("keyboard"), shared.value_or(QString()),
        guarded([self, shortcuts, targets, shared, view] {
            // Unlike the new pinboard row, this one has no fallback anchor: if the widget is gone,
            // the editor does not open.
            self->later([self, shortcuts, targets, shared, view] {
                if (!view)
                    return;
                QSet<QString> ids;
                for (const Clip& target : targets)
                    ids.insert(target.id);
                // The editor keeps these callbacks while it is open, so they check the text
                // shortcuts object on each call. Once that is gone, the first reports 0 users and
                // the second returns a default-constructed future, which Qt treats as cancelled.
                QPointer<TextShortcuts> guard(shortcuts);
                self->m_shortcutEditor->show(
                    view, shared, int(targets.size()),
                    [guard, ids](const QString& candidate) { return guard ? guard->shortcutUsers(candidate, ids) : 0; },
                    [guard, targets](const QString& abbreviation) {
                        return guard ? guard->setShortcut(abbreviation, targets) : QFuture<std::optional<QString>>();
                    });
            });
        })));
    if (!abbreviations.isEmpty()) {
        // Just the targets that have an abbreviation are passed on, so a mixed selection does not
        // ask to remove shortcuts that are not there.
        QStringList withShortcut;
        for (const Clip& target : targets) {
            if (target.abbreviation)
                withShortcut.append(target.id);
        }
        keeping.append(row(n == 1 ? QStringLiteral("Remove Text Shortcut") : QStringLiteral("Remove Text Shortcuts"),
            QStringLiteral("keyboard.badge.ellipsis"), QString(),
            guarded([shortcuts, withShortcut] { shortcuts->removeShortcuts(withShortcut); })));
    }
    if (n == 1) {
        const ClipPresentation kind = ClipPresentations::classify(item);
        if (kind == ClipPresentation::text || kind == ClipPresentation::code) {
            keeping.append(row(QStringLiteral("Edit Text") + kEllipsis, QStringLiteral("pencil"), QString(),
                guarded([self, host, item] {
                    // The order matters: the preview has to be requested before its text can be
                    // switched to editing, and editingDelay gives it time to open in between.
                    host->showPreview(item);
                    self->m_scheduler.after(editingDelay, self, [host] { host->setPreviewEditing(true); });
                })));
        }
    }

    QList<QList<MenuEntry>> groups { copying, pinning, keeping };
    if (n == 1) {
        const QList<MenuEntry> reminders = reminderRows(item);
        if (!reminders.isEmpty())
            groups.append(reminders);
    }
    // Deletes nothing itself: the host's confirmDelete() asks first. The row gets a group of its
    // own at the end, apart from the rows that can be undone by choosing them again.
    MenuEntry remove = row(QStringLiteral("Delete") + suffix + kEllipsis, QStringLiteral("trash"), QString(),
        guarded([host, targets] { host->confirmDelete(targets); }));
    remove.destructive = true;
    groups.append(QList<MenuEntry> { remove });
    return groups;
}

// Builds a heading, one row per preset and, if the item has a reminder, a row to cancel it. The
// right-hand column, which shows keys in other rows, shows the due time here. These rows check the
// reminders object instead of going through guarded(), since it is all they use.
QList<MenuEntry> ShelfMenus::reminderRows(const Clip& item)
{
    QPointer<ItemReminders> reminders(&m_reminders);
    QList<MenuEntry> rows { heading(QStringLiteral("Remind me")) };
    // The time is read once, so the presets and the test for "today" below work from the same
    // moment, even when the menu is built around midnight.
    const QDateTime now = m_clock();
    const QLocale locale;
    for (const ReminderCenter::Preset& preset : ReminderCenter::presets(now)) {
        const QDateTime at = preset.at.toLocalTime();
        QString when = ClockText::hoursAndMinutes(at.time(), locale);
        // Both dates are compared in local time. On 31 December, a preset for later that day shows
        // the time alone, while one for 1 January shows the date with the year, because the year
        // differs as well.
        const QDate today = now.toLocalTime().date();
        // Another day shows its short date; the year only when it is not this year's.
        if (at.date() != today)
            when = ClockText::shortDate(at.date(), at.date().year() != today.year(), locale) + QStringLiteral(", ")
                + when;
        // The due time is fixed when the menu is built, so a menu left open sets the reminder for
        // the time its row shows, not for one counted from the click.
        const QDateTime due = preset.at;
        rows.append(row(preset.label, QStringLiteral("bell"), when, [reminders, item, due] {
            if (reminders)
                reminders->remind(item, due);
        }));
    }
    if (item.reminder)
        rows.append(row(QStringLiteral("Cancel Reminder"), QStringLiteral("bell.slash"), QString(), [reminders, item] {
            if (reminders)
                reminders->cancelReminder(item);
        }));
    return rows;
}

void ShelfMenus::showItemMenu(
    const Clip& clicked, const QSet<QString>& selected, QWidget* anchor, std::optional<int> highlighted)
{
    // A panel that is still closing counts as closed, so a request made during that time opens the
    // menu again instead of being lost.
    if (m_itemMenu->panel().isOpen() && !m_itemMenu->panel().isClosing()) {
        m_itemMenu->close(); // a second request closes the menu, whichever card it came from
        return;
    }
    // The rows are built afresh for each opening, so they reflect the current pins, saved state
    // and bindings. `highlighted` goes to the popover unchanged.
    m_itemMenu->show(anchor, AnchoredPanel::Edge::Above, std::nullopt, std::nullopt,
        itemMenuGroups(clicked, selected, anchor), points(itemMenuWidth), std::nullopt, highlighted);
}

// --- Tab menus ---------------------------------------------------------------------------------------------

QList<QList<MenuEntry>> ShelfMenus::boardMenuGroups(const Board& board, QWidget* tab)
{
    // The rows live in our own popover: they never run once we are gone.
    QPointer<QWidget> view(tab);
    ShelfMenuHost* host = &m_host;
    MenuEntry edit
        = row(QStringLiteral("Edit Pinboard") + kEllipsis, QStringLiteral("pencil"), QString(), [this, view, board] {
              // The tab may be rebuilt or removed before this runs, so it is tested again. The
              // editor opens with the pinboard's present name and colour, and its save callback
              // checks the item edits because it runs later still.
              later([this, view, board] {
                  if (!view)
                      return;
                  QPointer<ItemEdits> edits(&m_edits);
                  m_boardEditor->show(view, board, board.color, [edits, board](const QString& name, int color) {
                      if (edits)
                          edits->updateBoard(board, name, color);
                  });
              });
          });
    MenuEntry moodboard = row(QStringLiteral("Paste Board as Moodboard") + kEllipsis, QStringLiteral("square.grid.3x2"),
        QString(), [this, host, board] { later([host, board] { host->showBoardAsMoodboard(board); }); });
    // A pinboard missing from the counts is treated as empty, which disables the row.
    moodboard.enabled = m_history.counts().boards.value(board.id, 0) > 0;
    MenuEntry empty = row(QStringLiteral("Remove All Items") + kEllipsis, QStringLiteral("pin.slash"), QString(),
        [this, board] { confirmEmptyBoard(board); });
    MenuEntry remove = row(QStringLiteral("Delete Pinboard") + kEllipsis, QStringLiteral("trash"), QString(),
        [this, board] { confirmDeleteBoard(board); });
    remove.destructive = true;
    return { { edit }, { moodboard }, { empty, remove } };
}

void ShelfMenus::showBoardMenu(const Board& board, QWidget* tab)
{
    // The three tab menus share one popover: asking for any of them while one is open only closes it.
    if (m_boardMenu->panel().isOpen() && !m_boardMenu->panel().isClosing()) {
        m_boardMenu->close();
        return;
    }
    m_boardMenu->show(tab, AnchoredPanel::Edge::Above, std::nullopt, std::nullopt, boardMenuGroups(board, tab),
        points(boardMenuWidth));
}

// With neither a kind nor `code` set, the menu stands for the whole history and reads "Delete All
// Items". Otherwise the tab's title picks the noun: "Code" gives "Delete All Code Snippets".
// Choosing the row fetches a count and asks before anything is deleted; demo mode disables it.
QList<QList<MenuEntry>> ShelfMenus::clearMenuGroups(std::optional<ClipKind> kind, bool code, const QString& title)
{
    const ItemEdits::Noun noun = nouns(title);
    const QString rowTitle = (!kind && !code) ? QStringLiteral("Delete All Items") + kEllipsis
                                              : QStringLiteral("Delete All ") + capitalised(noun.many) + kEllipsis;
    MenuEntry clear = row(
        rowTitle, QStringLiteral("trash"), QString(), [this, kind, code, noun] { confirmClear(kind, code, noun); });
    clear.destructive = true;
    clear.enabled = !m_demo;
    return { { clear } };
}

void ShelfMenus::showClearMenu(std::optional<ClipKind> kind, bool code, const QString& title, QWidget* tab)
{
    if (m_boardMenu->panel().isOpen() && !m_boardMenu->panel().isClosing()) {
        m_boardMenu->close();
        return;
    }
    m_boardMenu->show(tab, AnchoredPanel::Edge::Above, std::nullopt, std::nullopt, clearMenuGroups(kind, code, title),
        points(clearMenuWidth));
}

QList<QList<MenuEntry>> ShelfMenus::snippetsMenuGroups()
{
    MenuEntry removeAll = row(QStringLiteral("Remove All Text Shortcuts") + kEllipsis,
        QStringLiteral("keyboard.badge.ellipsis"), QString(), [this] { confirm(snippetsConfirmation()); });
    // Tested when the menu is built: with no text shortcuts there would be nothing to confirm, and
    // demo mode disables the row as well.
    removeAll.enabled = !m_demo && !m_textShortcuts.snippets().isEmpty();
    return { { removeAll } };
}

void ShelfMenus::showSnippetsMenu(QWidget* tab)
{
    if (m_boardMenu->panel().isOpen() && !m_boardMenu->panel().isClosing()) {
        m_boardMenu->close();
        return;
    }
    m_boardMenu->show(
        tab, AnchoredPanel::Edge::Above, std::nullopt, std::nullopt, snippetsMenuGroups(), points(snippetsMenuWidth));
}

// Opens the pinboard editor for a new board and creates the board once the user saves. `pinning`
// holds the items to put on it and may be empty; a null `anchor` means the host's add button.
void ShelfMenus::createBoard(const QList<Clip>& pinning, QWidget* anchor)
{
    QWidget* at = anchor ? anchor : m_host.addBoardButton();
    // The editor is ours: its save never runs once we are gone.
    m_boardEditor->show(
        at, std::nullopt, int(m_history.boards().size()) + 1, [this, pinning](const QString& name, int color) {
            auto making = m_edits.createBoard(name, color, pinning);
            // Creation is asynchronous, so the follow-up waits for the finished board. A board
            // made without items is shown at once; one made from a selection leaves the current
            // tab in place, reports the pinning in the message line and reloads the list.
            whenReady(making, this, [this, pinning](const Board& board) {
                if (pinning.isEmpty()) {
                    m_host.chooseBoard(board);
                    return;
                }
                m_line.setMessage(pinning.size() == 1 ? QStringLiteral("Pinned to ") + board.name
                                                      : QStringLiteral("Pinned ") + QString::number(pinning.size())
                            + QStringLiteral(" items to ") + board.name);
                m_host.reload();
            });
        });
}

// --- Confirmations -----------------------------------------------------------------------------------------

MenuEntry ShelfMenus::cancelRow()
{
    // The action is empty because declining needs no work. "esc" is a label in the shortcut column
    // and binds nothing.
    return row(QStringLiteral("Cancel"), QStringLiteral("xmark"), QStringLiteral("esc"), [] {});
}

// Turns a tab's title into the singular and plural used in menus and confirmations. The titles are
// compared exactly, so another spelling or an unknown tab falls through to "item" and "items".
ItemEdits::Noun ShelfMenus::nouns(const QString& tabTitle)
{
    if (tabTitle == QStringLiteral("Text"))
        return { QStringLiteral("text item"), QStringLiteral("text items") };
    if (tabTitle == QStringLiteral("Links"))
        return { QStringLiteral("link"), QStringLiteral("links") };
    if (tabTitle == QStringLiteral("Images"))
        return { QStringLiteral("image"), QStringLiteral("images") };
    if (tabTitle == QStringLiteral("Code"))
        return { QStringLiteral("code snippet"), QStringLiteral("code snippets") };
    if (tabTitle == QStringLiteral("Files"))
        return { QStringLiteral("file"), QStringLiteral("files") };
    return { QStringLiteral("item"), QStringLiteral("items") };
}

// Chooses among three cards. With 3 deletable images and 2 kept ones it offers to delete the 3, to
// delete the kept ones too, or to cancel. With 0 and 0 it says there is nothing to delete and
// offers OK. With 0 and 2 it says the images are protected and offers "Delete Anyway". The first
// row of each card is the one Return chooses.
ShelfMenus::Confirmation ShelfMenus::clearConfirmation(
    std::optional<ClipKind> kind, bool code, const ItemEdits::Noun& noun, const ItemEdits::ClearableCount& count)
{
    QPointer<ItemEdits> edits(&m_edits);
    // Makes the action for a delete row. `includeKept` is what separates the plain delete from
    // "Delete Kept Items Too" and "Delete Anyway"; kind, code and noun are the same for all of
    // them.
    auto clear = [edits, kind, code, noun](bool includeKept) {
        return [edits, kind, code, noun, includeKept] {
            if (edits)
                edits->clear(kind, code, noun, includeKept);
        };
    };
    const int deletable = count.deletable;
    const int kept = count.kept.total;
    const QString keptText = ItemEdits::keptDescription(count.kept);
    Confirmation card;
    if (deletable >= 1) {
        card.width = 280;
        card.title = deletable == 1 ? QStringLiteral("Delete 1 ") + noun.one + QStringLiteral("?")
                                    : QStringLiteral("Delete ") + QString::number(deletable) + QLatin1Char(' ')
                + noun.many + QStringLiteral("?");
        card.detail = QStringLiteral("This can\u2019t be undone.");
        if (kept != 0)
            card.detail += QStringLiteral(" Keeping ") + keptText + QStringLiteral(": those are protected.");
        MenuEntry remove = row(deletable == 1
                ? QStringLiteral("Delete 1 ") + capitalised(noun.one)
                : QStringLiteral("Delete ") + QString::number(deletable) + QLatin1Char(' ') + capitalised(noun.many),
            QStringLiteral("trash"), kReturn, clear(false));
        remove.destructive = true;
        card.actions.append(remove);
        // The wider deletion comes second, so Return, which chooses the first row, leaves the kept
        // items alone.
        if (kept > 0) {
            MenuEntry all
                = row(QStringLiteral("Delete Kept Items Too"), QStringLiteral("trash.slash"), QString(), clear(true));
            all.destructive = true;
            card.actions.append(all);
        }
        card.actions.append(cancelRow());
    } else if (kept == 0) {
        card.title = QStringLiteral("Nothing to delete");
        card.detail = QStringLiteral("There are no ") + noun.many + QStringLiteral(" in your history.");
        card.actions.append(row(QStringLiteral("OK"), QStringLiteral("checkmark"), kReturn, [] {}));
    } else {
        card.title = kept == 1 ? QStringLiteral("This ") + noun.one + QStringLiteral(" is protected")
                               : QStringLiteral("These ") + noun.many + QStringLiteral(" are protected");
        card.detail = QStringLiteral("Kept: ") + keptText
            + QStringLiteral(". Their pins, reminders and text shortcuts go too. This can\u2019t be undone.");
        // Nothing but kept items is left in this case, so the deletion has to include them to have
        // any effect.
        MenuEntry anyway = row(QStringLiteral("Delete Anyway"), QStringLiteral("trash"), kReturn, clear(true));
        anyway.destructive = true;
        card.actions.append(anyway);
        card.actions.append(cancelRow());
    }
    return card;
}

// Counts distinct items, not snippets: two snippets with the same clipID count as one. The set
// takes care of the duplicates.
int ShelfMenus::shortcutItemCount(const QList<Snippet>& snippets)
{
    QSet<QString> items;
    for (const Snippet& snippet : snippets)
        items.insert(snippet.clipID);
    return int(items.size());
}

// The number in the title is taken when the card is built, whereas the action removes all text
// shortcuts present when it is chosen.
ShelfMenus::Confirmation ShelfMenus::snippetsConfirmation()
{
    const int count = shortcutItemCount(m_textShortcuts.snippets());
    QPointer<TextShortcuts> shortcuts(&m_textShortcuts);
    Confirmation card;
    card.title = count == 1
        ? QStringLiteral("Remove 1 text shortcut?")
        : QStringLiteral("Remove all ") + QString::number(count) + QStringLiteral(" text shortcuts?");
    card.detail = QStringLiteral("The items stay in your history and follow your normal retention again.");
    card.actions.append(
        row(QStringLiteral("Remove All"), QStringLiteral("keyboard.badge.ellipsis"), kReturn, [shortcuts] {
            if (shortcuts)
                shortcuts->removeAllShortcuts();
        }));
    card.actions.append(cancelRow());
    return card;
}

ShelfMenus::Confirmation ShelfMenus::emptyBoardConfirmation(const Board& board)
{
    // The count comes from the history's totals for the pinboard, not from the loaded list, so the
    // pinboard does not have to be on screen. A board missing from the totals counts as 0.
    const int count = m_history.counts().boards.value(board.id, 0);
    QPointer<ItemEdits> edits(&m_edits);
    Confirmation card;
    card.title = count == 1 ? QStringLiteral("Remove 1 item from ") + quoted(board.name) + QStringLiteral("?")
                            : QStringLiteral("Remove all ") + QString::number(count) + QStringLiteral(" items from ")
            + quoted(board.name) + QStringLiteral("?");
    card.detail = QStringLiteral("The items stay in your history; only the pinboard is emptied.");
    card.actions.append(row(QStringLiteral("Remove All"), QStringLiteral("pin.slash"), kReturn, [edits, board] {
        if (edits)
            edits->unpinAll(board);
    }));
    card.actions.append(cancelRow());
    return card;
}

ShelfMenus::Confirmation ShelfMenus::deleteBoardConfirmation(const Board& board)
{
    Confirmation card;
    card.title = QStringLiteral("Delete ") + quoted(board.name) + QStringLiteral("?");
    card.detail
        = QStringLiteral("The pinboard is removed. Its items stay in your history and follow your normal retention.");
    MenuEntry remove = row(QStringLiteral("Delete Pinboard"), QStringLiteral("trash"), kReturn, [this, board] {
        // The shelf stops showing the pinboard before it goes.
        if (m_history.query().boardID == board.id) {
            // Changes a copy of the current query and clears just the pinboard, so the other
            // filters stay as they are. If the list shows something else, the query is not
            // touched.
            ClipQuery query = m_history.query();
            query.boardID.reset();
            m_history.setQuery(query);
        }
        m_edits.deleteBoard(board);
    });
    remove.destructive = true;
    card.actions.append(remove);
    card.actions.append(cancelRow());
    return card;
}

// The count arrives asynchronously, so the card appears once it is known, with no sign of it
// before then. `this` is passed as the context, and kind, code and noun are copied because the
// caller's references may be gone by that time.
void ShelfMenus::confirmClear(std::optional<ClipKind> kind, bool code, const ItemEdits::Noun& noun)
{
    whenReady(m_edits.clearableCount(kind, code), this, [this, kind, code, noun](ItemEdits::ClearableCount count) {
        confirm(clearConfirmation(kind, code, noun, count));
    });
}

void ShelfMenus::confirmEmptyBoard(const Board& board) { confirm(emptyBoardConfirmation(board)); }

void ShelfMenus::confirmDeleteBoard(const Board& board) { confirm(deleteBoardConfirmation(board)); }

// Picks the spot in content-view coordinates: the pointer if it is inside the view, else the
// item's card, else the middle of the view's edge facing the screen's middle. For a card at (100,
// 20) of 200 by 240, the result is (200, 60) on a shelf not at the top and (200, 220) on one at
// the top.
QPoint ShelfMenus::confirmationPoint(
    std::optional<QPoint> pointer, std::optional<QRect> card, const QSize& content, bool top)
{
    QPoint at;
    if (pointer && QRect(QPoint(0, 0), content).contains(*pointer)) {
        at = *pointer;
    } else if (card) {
        // 40 points in from the card's edge that faces the screen's middle.
        at = QPoint(card->x() + card->width() / 2, top ? card->y() + card->height() - 40 : card->y() + 40);
    } else {
        // For a shelf at the top the inner edge is the bottom one, whose last row is height - 1;
        // otherwise it is row 0.
        at = QPoint(content.width() / 2, top ? content.height() - 1 : 0);
    }
    // A card scrolled partly out of view can have its centre outside: x = -150 with a width of 200
    // gives -50, which becomes 0. The inner max keeps the upper bound from falling below the lower
    // one for an empty view, as std::clamp requires.
    at.setX(std::clamp(at.x(), 0, std::max(content.width() - 1, 0)));
    at.setY(std::clamp(at.y(), 0, std::max(content.height() - 1, 0)));
    return at;
}

// Places the anchor now and shows the card in a later step. The place is taken from the pointer at
// the time of the call, so moving the mouse before the card appears does not shift it. Without a
// content view there is nowhere to hang the card, and the call does nothing.
void ShelfMenus::confirm(const Confirmation& confirmation)
{
    QWidget* content = m_host.contentView();
    if (!content || !content->window())
        return;
    const QPoint pointerAt = content->mapFromGlobal(pointer());
    const std::optional<QRect> card = confirmation.card ? m_host.cardFrame(*confirmation.card) : std::nullopt;
    const bool top = m_host.laidOutAtTop();
    const QPoint at = confirmationPoint(pointerAt, card, content->size(), top);
    // One anchor is made on first need and reused for later confirmations. It ignores the mouse,
    // so the card or button beneath it still gets its clicks.
    if (!m_confirmationAnchor) {
        m_confirmationAnchor = new QWidget(content);
        m_confirmationAnchor->setObjectName(QStringLiteral("confirmationAnchor"));
        m_confirmationAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else if (m_confirmationAnchor->parentWidget() != content) {
        // The shelf may have a new content view since the last confirmation. Qt hides a widget
        // when its parent changes, so the show() below is needed here as well as for a new anchor.
        m_confirmationAnchor->setParent(content);
    }
    m_confirmationAnchor->setGeometry(at.x(), at.y(), 1, 1);
    m_confirmationAnchor->show();

    later([this, confirmation, top] {
        // The anchor may have been destroyed along with the content view while this was queued.
        if (!m_confirmationAnchor)
            return;
        MenuPopover* popover = m_deleteConfirmation;
        // Read before show(), after which the panel would count as open in any case.
        const bool wasOpen = popover->panel().isOpen() && !popover->panel().isClosing();
        // Opens towards the screen's middle: below the anchor for a shelf at the top, above it
        // otherwise. The final 0 is the highlighted row, the same argument showItemMenu() fills
        // with `highlighted`.
        popover->show(m_confirmationAnchor, top ? AnchoredPanel::Edge::Below : AnchoredPanel::Edge::Above,
            confirmation.title, confirmation.detail, { confirmation.actions }, points(confirmation.width), std::nullopt,
            0);
        // When the card replaces one that was already open, the hover is not set again here. The
        // other two tests guard first() below, which must not be called on an empty list.
        if (wasOpen || !popover->content() || popover->content()->rows().isEmpty())
            return;
        // The first row is preselected: Return chooses it.
        popover->content()->rows().first()->setHover(true);
    });
}

// Covers the menus, the confirmation and both editors. The three tab menus share m_boardMenu, so
// one call closes whichever of them is showing.
void ShelfMenus::closeAll()
{
    m_itemMenu->close();
    m_boardMenu->close();
    m_deleteConfirmation->close();
    m_boardEditor->close();
    m_shortcutEditor->popover()->close();
}

// Reports the two editors and leaves out menus and confirmations. A shortcut editor that is still
// closing counts as closed, as in the show functions above.
bool ShelfMenus::editorOpen() const
{
    const auto open = [](const AnchoredPanel& panel) { return panel.isOpen() && !panel.isClosing(); };
    return m_boardEditor->isOpen() || open(*m_shortcutEditor->popover());
}

} // namespace velmo
