/*
 * Shows the capture rules as switches and lists, and edits them by copy and replace: a handler
 * takes the rules as they are at that moment, changes its copy and stores the whole set.
 * Preferences::changed then calls refresh(), which sets the switches and describes the lists
 * again, so no widget is the record of a rule. The static adding functions hold the conditions for
 * a new entry and return nothing when it is refused. They need no page, which lets a chooser's
 * answer be stored after the page has gone. Pinboards come from the history, and a change in them
 * refreshes the page too.
 */
#include "settings/RulesPage.h"

#include "app/model/HistoryList.h"
#include "app/prefs/Preferences.h"
#include "app/services/ApplicationIcon.h"
#include "platform/DesktopFiles.h"
#include "settings/ApplicationChooser.h"
#include "settings/RemoveButton.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsView.h"
#include "settings/SlidingRows.h"
#include "theme/PillButton.h"
#include "theme/SettingCard.h"
#include "theme/SettingText.h"
#include "theme/SettingsPalette.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoSwitch.h"
#include "theme/ViewAppearance.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <functional>

namespace velmo {

namespace {
    // Ties a switch to its rule by a pointer to member, so one loop can build the switches and one
    // can read them back, with no branch per rule.
    struct RulesSwitchRow {
        bool CaptureRules::*field;
        const char* title;
        const char* detail;
    };
    // The order here is the order on the page and in `m_switches`. refresh() pairs the two by
    // index, so a row added here needs no other change, but the switches must be appended in this
    // order.
    const RulesSwitchRow kRulesSwitchRows[] = {
        { &CaptureRules::cleanLinks, "Clean links",
            "Removes tracking tags such as utm_source, fbclid and gclid from links you copy. The cleaned link "
            "replaces the original on your clipboard too." },
        { &CaptureRules::trimWhitespace, "Trim spaces", "Removes stray spaces and blank lines around plain text." },
        { &CaptureRules::skipOneTimeCodes, "Skip one-time codes",
            "Verification codes such as 482913 or G-123456 are not kept." },
    };

    // A list of a card and its end (the add row or button), the card's 14 apart.
    SlidingRows* rulesList(SettingCard* card, QWidget* end)
    {
        auto* list = new SlidingRows(14);
        list->addEnd(end);
        card->addRow(list);
        return list;
    }

    // Rows that can be equal get their occurrence in the key, so that twins are told apart.
    QString rulesKey(QHash<QString, int>& seen, const QString& identity)
    {
        // operator[] starts an unseen identity at 0, and the old count is used before it goes up.
        // The entries foo, bar, foo get the keys 0:foo, 0:bar and 1:foo. The count stands in
        // front, so it ends at the first colon whatever the identity contains.
        return QString::number(seen[identity]++) + QLatin1Char(':') + identity;
    }

    QHBoxLayout* rulesRowLayout(QWidget* row)
    {
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        return layout;
    }

    // `owner` only lends its appearance and pixel ratio and does not become the parent; the layout
    // that takes the label sees to that. A `boxWidth` of 0 leaves the label as wide as its image,
    // while a positive one lines up symbols of different widths.
    QLabel* rulesSymbol(QWidget* owner, const QString& symbol, qreal points, int boxWidth)
    {
        auto* label = new QLabel;
        label->setPixmap(QPixmap::fromImage(SymbolImages::symbolImage(
            symbol, points, ViewAppearance::resolved(owner, SettingsPalette::tertiary()), owner->devicePixelRatioF())));
        label->setAlignment(Qt::AlignCenter);
        if (boxWidth > 0)
            label->setFixedWidth(boxWidth);
        return label;
    }

    QLabel* rulesName(const QString& text)
    {
        auto* label = new QLabel(text);
        // Application names are shown letter by letter, never read as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setFont(ThemeFonts::system(13, QFont::Medium));
        return label;
    }

} // namespace

const QList<RulesPage::Lifetime>& RulesPage::lifetimes()
{
    // Built on the first call and shared from then on. retentionRow() fills its menu in this order
    // and reads the choice back by index, so position and minutes belong together.
    static const QList<Lifetime> choices { { 15, QStringLiteral("15 minutes") }, { 60, QStringLiteral("1 hour") },
        { 240, QStringLiteral("4 hours") }, { 1440, QStringLiteral("1 day") } };
    return choices;
}

// The rules themselves say how they read a pattern, so that the page never disagrees with capture.
QString RulesPage::trimmed(const QString& text) { return CaptureRules::trimmedPattern(text); }

bool RulesPage::patternIsValid(const QString& text) { return CaptureRules::patternIsValid(text); }

// Returns a changed copy and leaves `rules` as it was. Refused are a text that trims to nothing,
// one that is not valid and one that is already listed. The trimmed form is both compared and
// stored, so two spellings that trim to the same text count as one.
std::optional<CaptureRules> RulesPage::addingPattern(const CaptureRules& rules, const QString& text)
{
    const QString t = trimmed(text);
    if (t.isEmpty() || !patternIsValid(t) || rules.skipPatterns.contains(t))
        return std::nullopt;
    CaptureRules changed = rules;
    changed.skipPatterns.append(t);
    return changed;
}

std::optional<CaptureRules> RulesPage::addingRetention(
    const CaptureRules& rules, const QString& sourceID, const QString& name)
{
    if (!DesktopFiles::isValidID(sourceID))
        return std::nullopt;
    // An application has one lifetime at most: a second entry for the same ID is refused, whatever
    // its name or minutes.
    if (std::any_of(rules.appRetention.begin(), rules.appRetention.end(),
            [&](const CaptureRules::AppRetention& entry) { return entry.sourceID == sourceID; }))
        return std::nullopt;
    CaptureRules changed = rules;
    // The new entry starts with the standard lifetime; the menu in its row is where the user
    // changes it.
    changed.appRetention.append({ sourceID, name, newRetentionMinutes });
    return changed;
}

// An entry must name a pinboard, so without any there is nothing to add; otherwise the first one
// is taken until the user picks another in the row. Unlike addingRetention(), this does not look
// for an entry of the same application, so one application can have several.
std::optional<CaptureRules> RulesPage::addingAutoPin(
    const CaptureRules& rules, const QString& sourceID, const QString& name, const QList<Board>& boards)
{
    if (boards.isEmpty() || !DesktopFiles::isValidID(sourceID))
        return std::nullopt;
    CaptureRules changed = rules;
    changed.autoPin.append({ sourceID, name, boards.first().id });
    return changed;
}

RulesPage::RulesPage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    Preferences& prefs = view.services().prefs;
    HistoryList& history = view.services().history;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // 1–3. The switches.
    for (const RulesSwitchRow& row : kRulesSwitchRows) {
        auto* card = new SettingCard;
        auto* control = new VelmoSwitch(QString());
        // The member pointer is copied into the handler, which is how three switches share one
        // piece of code.
        connect(control, &QAbstractButton::clicked, this, [this, field = row.field](bool on) {
            // Copied at the time of the click and not when the page is built; an older copy would
            // undo changes made to the other rules since then.
            CaptureRules rules = m_view.services().prefs.capture().rules();
            rules.*field = on;
            setRules(rules);
        });
        card->addRow(SettingsRows::switchRow(
            new SettingText(QString::fromUtf8(row.title), QString::fromUtf8(row.detail)), control));
        // Appended in table order, which refresh() counts on.
        m_switches.append(control);
        column->addWidget(card);
    }

    // 4. Texts to skip.
    auto* patternCard = new SettingCard;
    patternCard->addRow(new SettingText(QStringLiteral("Skip text containing"),
        QStringLiteral("Copies containing any of these are not kept. Matching ignores case. Use /pattern/ for a "
                       "regular expression.")));
    auto* addRow = new QWidget;
    auto* addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 0, 0, 0);
    addLayout->setSpacing(8);
    m_pattern = new QLineEdit;
    m_pattern->setPlaceholderText(QStringLiteral("Add a word or /pattern/"));
    m_pattern->setAccessibleName(QStringLiteral("Add a word or /pattern/"));
    m_pattern->setFont(ThemeFonts::system(13));
    m_pattern->setMinimumHeight(28);
    // textChanged also follows the clear() in addPattern(), so the Add button goes back to its
    // state for an empty field without further code.
    connect(m_pattern, &QLineEdit::textChanged, this, &RulesPage::patternEdited);
    // The Return key does not pass through the Add button and ignores that it is disabled. That is
    // why addingPattern() checks the text again.
    connect(m_pattern, &QLineEdit::returnPressed, this, &RulesPage::addPattern);
    addLayout->addWidget(m_pattern, 1);
    m_add = new PillButton(QStringLiteral("Add"), false, false);
    connect(m_add, &QAbstractButton::clicked, this, &RulesPage::addPattern);
    addLayout->addWidget(m_add);
    m_patternList = rulesList(patternCard, addRow);
    // Created with its final text and placed below the list; patternEdited() only shows or hides
    // it.
    m_invalid = new QLabel(QStringLiteral("That regular expression isn\u2019t valid."));
    m_invalid->setFont(ThemeFonts::system(12));
    m_invalid->setStyleSheet(QStringLiteral("color: #ff3b30;"));
    patternCard->addRow(m_invalid);
    column->addWidget(patternCard);

    // 5. Forget sooner.
    auto* retentionCard = new SettingCard;
    retentionCard->addRow(new SettingText(QStringLiteral("Forget sooner"),
        QStringLiteral("Items copied in these apps are removed after a short time unless you save or pin them. "
                       "Useful for banking or work apps.")));
    m_addRetention = new PillButton(QStringLiteral("Add App\u2026"), false, false);
    // One icon serves both add buttons on this page.
    const QIcon plus(QPixmap::fromImage(SymbolImages::symbolImage(
        QStringLiteral("plus"), 12, ViewAppearance::resolved(this, SettingsPalette::ink()), devicePixelRatioF())));
    m_addRetention->setIcon(plus);
    m_addRetention->setIconSize(QSize(12, 12));
    connect(m_addRetention, &QAbstractButton::clicked, this, [this] { pickApp(AppList::retention); });
    m_retentionList = rulesList(retentionCard, m_addRetention);
    column->addWidget(retentionCard);

    // 6. Auto-pin.
    auto* autoPinCard = new SettingCard;
    autoPinCard->addRow(new SettingText(QStringLiteral("Auto-pin"),
        QStringLiteral("Items copied in these apps go straight onto a pinboard, so they\u2019re kept and easy to "
                       "find.")));
    // Its colour and visibility are set in refresh(), since both depend on things that can change
    // while the page is open.
    m_noBoards = new QLabel(QStringLiteral("Create a pinboard with + in the shelf first."));
    m_noBoards->setFont(ThemeFonts::system(12));
    autoPinCard->addRow(m_noBoards);
    m_addAutoPin = new PillButton(QStringLiteral("Add App\u2026"), false, false);
    m_addAutoPin->setIcon(plus);
    m_addAutoPin->setIconSize(QSize(12, 12));
    connect(m_addAutoPin, &QAbstractButton::clicked, this, [this] { pickApp(AppList::autoPin); });
    m_autoPinList = rulesList(autoPinCard, m_addAutoPin);
    column->addWidget(autoPinCard);

    // Both sources lead to the same method, because the auto-pin rows need the rules as well as
    // the pinboards.
    connect(&prefs, &Preferences::changed, this, &RulesPage::refresh);
    connect(&history, &HistoryList::boardsChanged, this, &RulesPage::refresh);
    // The field starts empty without a textChanged signal, so the message and the button get their
    // first state here. The call must come after `m_invalid` and `m_add` have been created.
    patternEdited();
    refresh();
}

// Replaces the whole set, so callers pass a complete copy and not just the part they changed. The
// page is not updated here; that follows from Preferences::changed.
void RulesPage::setRules(const CaptureRules& rules) { m_view.services().prefs.capture().setRules(rules); }

void RulesPage::patternEdited()
{
    // The message depends on validity alone, the button also on there being something to add. A
    // text that is valid but trims to nothing therefore shows no error and still cannot be added.
    const bool valid = patternIsValid(m_pattern->text());
    m_invalid->setVisible(!valid);
    m_add->setEnabled(valid && !trimmed(m_pattern->text()).isEmpty());
}

void RulesPage::addPattern()
{
    const auto changed = addingPattern(m_view.services().prefs.capture().rules(), m_pattern->text());
    // A refused text stays in the field, so the user can correct it instead of typing it again.
    if (!changed)
        return;
    setRules(*changed);
    // Only after the rules are stored; this empties the field and, through patternEdited(),
    // disables the button again.
    m_pattern->clear();
}

// Opens a chooser for one of the two application lists and decides beforehand what its answer will
// do. The handlers capture the preferences and the history but never `this`.
void RulesPage::pickApp(AppList list)
{
    Preferences& prefs = m_view.services().prefs;
    HistoryList& history = m_view.services().history;
    // The answer may come after the user left this section: it goes to the rules, not to the page.
    std::function<void(const QString&, const QString&)> done;
    if (list == AppList::retention)
        done = [&prefs](const QString& id, const QString& name) {
            // The rules are read when the answer comes, not when the chooser opens, so edits made
            // in between are kept. An application that already has a lifetime is left as it is.
            if (const auto changed = addingRetention(prefs.capture().rules(), id, name))
                prefs.capture().setRules(*changed);
        };
    else
        done = [&prefs, &history](const QString& id, const QString& name) {
            // The pinboards are read at this point too: if the last one went while the chooser was
            // open, nothing is added.
            if (const auto changed = addingAutoPin(prefs.capture().rules(), id, name, history.boards()))
                prefs.capture().setRules(*changed);
        };
    auto* chooser = new ApplicationChooser(QStringLiteral("Choose App"), DesktopFiles::applicationFolders(), &m_view);
    // The window is parent of the chooser and context of the connection, so changing the section
    // neither closes the one nor cuts the other.
    connect(chooser, &ApplicationChooser::chosen, &m_view, std::move(done));
    chooser->show();
}

// Brings the page in line with the stored rules and the present pinboards. It writes nothing back:
// the handlers listen to `clicked` and `activated`, which setChecked() and setCurrentIndex() do
// not emit.
void RulesPage::refresh()
{
    const CaptureRules& rules = m_view.services().prefs.capture().rules();
    const QList<Board>& boards = m_view.services().history.boards();
    for (int i = 0; i < m_switches.size(); ++i)
        m_switches.at(i)->setChecked(rules.*(kRulesSwitchRows[i].field));
    m_noBoards->setVisible(boards.isEmpty());
    m_noBoards->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(ViewAppearance::resolved(this, SettingsPalette::tertiary()).name(QColor::HexArgb)));
    // The same condition that addingAutoPin() tests, shown here as a disabled button with the hint
    // above it.
    m_addAutoPin->setEnabled(!boards.isEmpty());
    rebuildLists();
}

QList<QWidget*> RulesPage::patternRows() const { return m_patternList->rows(); }

QList<QWidget*> RulesPage::retentionRows() const { return m_retentionList->rows(); }

QList<QWidget*> RulesPage::autoPinRows() const { return m_autoPinList->rows(); }

// Describes the three lists from the stored rules. A row has a key that says which entry it is, a
// look that says what it displays, and a function that makes its widget. The functions hold copies
// of the entries, since the rules they come from are replaced with each edit.
void RulesPage::rebuildLists()
{
    const CaptureRules& rules = m_view.services().prefs.capture().rules();
    const QList<Board>& boards = m_view.services().history.boards();

    QList<SlidingRows::Row> patterns;
    QHash<QString, int> seen;
    for (const QString& entry : rules.skipPatterns)
        patterns.append({ rulesKey(seen, entry), entry, [this, entry] { return patternRow(entry); } });
    // The rows stand in the order of `skipPatterns`, with none left out. The remove button in
    // patternRow() depends on this, as it uses a row's place as the index of the pattern.
    m_patternList->setRows(patterns);

    QList<SlidingRows::Row> retention;
    // Counting starts again for each list; otherwise an ID could get a different number because of
    // what another list contains.
    seen.clear();
    // The minutes are part of the look because the row's menu shows them and its handlers hold the
    // entry. For a name Bank, picking 15 minutes instead of 60 turns the look from Bank and 60
    // into Bank and 15, while the key stays the same.
    for (const CaptureRules::AppRetention& entry : rules.appRetention)
        retention.append(
            { rulesKey(seen, entry.sourceID), entry.name + QLatin1Char('\n') + QString::number(entry.minutes),
                [this, entry] { return retentionRow(entry); } });
    m_retentionList->setRows(retention);

    // An auto-pin row's menu lists the pinboards: it is made again when they change.
    QString boardsLook;
    // Pinboards with the IDs 1 and 2, named Work and Home, give a line feed, 1, tab, Work, line
    // feed, 2, tab, Home. Adding, renaming, reordering or removing one changes this text, and with
    // it the look of each auto-pin row.
    for (const Board& board : boards)
        boardsLook += QLatin1Char('\n') + board.id + QLatin1Char('\t') + board.name;
    QList<SlidingRows::Row> autoPin;
    seen.clear();
    for (const CaptureRules::AutoPin& entry : rules.autoPin)
        autoPin.append(
            { rulesKey(seen, entry.id()), entry.name + boardsLook, [this, entry] { return autoPinRow(entry); } });
    m_autoPinList->setRows(autoPin);
}

QWidget* RulesPage::patternRow(const QString& entry)
{
    auto* row = new QWidget;
    auto* layout = rulesRowLayout(row);
    // A leading slash alone decides the symbol and the monospaced font. This is display only;
    // whether an expression is valid was settled when it was added.
    const bool expression = entry.startsWith(QLatin1Char('/'));
    auto* symbol = rulesSymbol(this,
        expression ? QStringLiteral("chevron.left.forwardslash.chevron.right") : QStringLiteral("textformat"), 12, 18);
    symbol->setObjectName(QStringLiteral("kind"));
    symbol->setProperty("expression", expression);
    layout->addWidget(symbol);
    auto* text = new QLabel(entry);
    text->setObjectName(QStringLiteral("entry"));
    // Patterns may hold angle brackets, which a label left to guess could take for markup.
    text->setTextFormat(Qt::PlainText);
    text->setFont(expression ? ThemeFonts::monospaced(13) : ThemeFonts::system(13));
    layout->addWidget(text, 1);
    auto* remove = new RemoveButton(QStringLiteral("Remove ") + entry, QStringLiteral("Remove"));
    // The entry at the row's place in the list, as it stands when pressed.
    connect(remove, &QAbstractButton::clicked, this, [this, row] {
        CaptureRules rules = m_view.services().prefs.capture().rules();
        // Goes by place and not by text, so that of two equal patterns the one whose button was
        // pressed is removed. The place is looked up at the press, since rows above may have gone
        // since this one was made.
        const int index = m_patternList->indexOf(row);
        // A row that is no longer in the list, or a place beyond the stored patterns, changes
        // nothing.
        if (index < 0 || index >= rules.skipPatterns.size())
            return;
        rules.skipPatterns.removeAt(index);
        setRules(rules);
    });
    layout->addWidget(remove);
    return row;
}

QLabel* RulesPage::appIcon(const QString& sourceID)
{
    auto* label = new QLabel;
    label->setFixedSize(24, 24);
    label->setAlignment(Qt::AlignCenter);
    const qreal ratio = devicePixelRatioF();
    if (const auto icon = ApplicationIcon().image(sourceID)) {
        label->setPixmap(icon->pixmap(QSize(24, 24), ratio));
        label->setProperty("placeholder", false);
    } else {
        label->setPixmap(QPixmap::fromImage(SymbolImages::symbolImage(
            QStringLiteral("app.dashed"), 20, ViewAppearance::resolved(this, SettingsPalette::tertiary()), ratio)));
        label->setProperty("placeholder", true);
    }
    label->setObjectName(QStringLiteral("icon"));
    return label;
}

QWidget* RulesPage::retentionRow(const CaptureRules::AppRetention& entry)
{
    auto* row = new QWidget;
    auto* layout = rulesRowLayout(row);
    layout->addWidget(appIcon(entry.sourceID));
    layout->addWidget(rulesName(entry.name), 1);
    auto* menu = new QComboBox;
    menu->setFixedWidth(130);
    menu->setFont(ThemeFonts::system(12.5));
    menu->setAccessibleName(entry.name);
    // The minutes travel with each item as its data, which lets the stored value be found without
    // comparing labels.
    for (const Lifetime& lifetime : lifetimes())
        menu->addItem(lifetime.label, lifetime.minutes);
    // 60 minutes finds index 1. A stored lifetime that is not among the choices, such as 30, gives
    // -1 and leaves the menu without a selection; the entry keeps its value until the user picks
    // one.
    menu->setCurrentIndex(menu->findData(QVariant::fromValue(int(entry.minutes))));
    connect(menu, &QComboBox::activated, this, [this, entry](int index) {
        CaptureRules rules = m_view.services().prefs.capture().rules();
        // Looks for the whole entry as it was when the row was made. If it has been removed or
        // altered meanwhile, the choice is dropped instead of landing on another entry.
        const auto found = std::find(rules.appRetention.begin(), rules.appRetention.end(), entry);
        if (found == rules.appRetention.end())
            return;
        // Works because the menu was filled from the same list in the same order: index 2 means
        // 240 minutes.
        found->minutes = lifetimes().at(index).minutes;
        setRules(rules);
    });
    layout->addWidget(menu);
    auto* remove
        = new RemoveButton(QStringLiteral("Stop forgetting %1 sooner").arg(entry.name), QStringLiteral("Remove"));
    connect(remove, &QAbstractButton::clicked, this, [this, entry] {
        CaptureRules rules = m_view.services().prefs.capture().rules();
        // Removes by value, so an entry that is already gone leaves the list as it is.
        rules.appRetention.removeAll(entry);
        setRules(rules);
    });
    layout->addWidget(remove);
    return row;
}

QWidget* RulesPage::autoPinRow(const CaptureRules::AutoPin& entry)
{
    auto* row = new QWidget;
    auto* layout = rulesRowLayout(row);
    layout->addWidget(appIcon(entry.sourceID));
    layout->addWidget(rulesName(entry.name));
    // The width of 0 lets the arrow take just the room of its image between the name and the menu.
    layout->addWidget(rulesSymbol(this, QStringLiteral("arrow.right"), 11, 0));
    auto* menu = new QComboBox;
    menu->setFixedWidth(150);
    menu->setFont(ThemeFonts::system(12.5));
    menu->setAccessibleName(entry.name);
    // The pinboard's ID is the item's data and its name only the label, so two pinboards with the
    // same name remain separate choices.
    for (const Board& board : m_view.services().history.boards())
        menu->addItem(board.name, board.id);
    // A pinboard that is gone shows no choice; the entry keeps it until the user picks another.
    menu->setCurrentIndex(menu->findData(entry.boardID));
    // Capturing the menu's pointer is sound, because the menu itself sends this signal and so
    // exists whenever the handler runs.
    connect(menu, &QComboBox::activated, this, [this, entry, menu](int index) {
        CaptureRules rules = m_view.services().prefs.capture().rules();
        const auto found = std::find(rules.autoPin.begin(), rules.autoPin.end(), entry);
        if (found == rules.autoPin.end())
            return;
        // The ID is read from the menu and not from the history's list at `index`: the pinboards
        // may have changed since the menu was filled, and the same index could then mean another
        // one.
        found->boardID = menu->itemData(index).toString();
        setRules(rules);
    });
    layout->addWidget(menu);
    // The name has no stretch here, unlike in the other rows, so that arrow and menu follow it
    // closely. The free space gathers before the remove button and keeps it at the right edge.
    layout->addStretch(1);
    auto* remove = new RemoveButton(QStringLiteral("Stop auto-pinning %1").arg(entry.name), QStringLiteral("Remove"));
    connect(remove, &QAbstractButton::clicked, this, [this, entry] {
        CaptureRules rules = m_view.services().prefs.capture().rules();
        // Takes out every entry equal to this one, so exact twins go together, whereas
        // patternRow() removes a single place.
        rules.autoPin.removeAll(entry);
        setRules(rules);
    });
    layout->addWidget(remove);
    return row;
}

} // namespace velmo
