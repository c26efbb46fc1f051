/*
 * Shows the state of the preferences and the shortcut model, and sends the user's changes back to
 * them. The constructor builds the fixed widgets once and connects three change signals to
 * refresh(), which reads everything again, so the page keeps no copy of the shortcuts as a whole.
 * From there rebuildRows() groups the snippets and hands keyed row recipes to the list, which
 * calls row() just for those it must build. A click on a remove button goes to the model, and the
 * page follows through its signals.
 */
#include "settings/SnippetsPage.h"

#include "app/model/TextShortcuts.h"
#include "app/prefs/Preferences.h"
#include "platform/PlatformTexts.h"
#include "settings/ElidedLabel.h"
#include "settings/KeyAccessNotice.h"
#include "settings/RemoveButton.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsView.h"
#include "settings/SlidingRow.h"
#include "settings/SlidingRows.h"
#include "theme/SettingCard.h"
#include "theme/SettingText.h"
#include "theme/SettingsPalette.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoSwitch.h"
#include "theme/ViewAppearance.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace velmo {

QList<SnippetsPage::Group> SnippetsPage::groups(const QList<Snippet>& snippets)
{
    QList<Group> result;
    // Holds positions in the result, not pointers, because appending may move the groups in
    // memory. Snippets coded ;a, ;b, ;a give two groups: ;a with the first and third, then ;b with
    // the second.
    QHash<QString, qsizetype> index;
    for (const Snippet& snippet : snippets) {
        auto found = index.constFind(snippet.abbreviation);
        if (found == index.constEnd()) {
            found = index.insert(snippet.abbreviation, result.size());
            result.append({ snippet.abbreviation, {} });
        }
        result[*found].items.append(snippet);
    }
    return result;
}

QString SnippetsPage::titles(const Group& group)
{
    QStringList titles;
    for (const Snippet& snippet : group.items)
        titles.append(snippet.title);
    return titles.join(QStringLiteral(" \u2192 "));
}

QString SnippetsPage::countText(const Group& group)
{
    return group.items.size() > 1 ? QStringLiteral("%1 items").arg(group.items.size()) : QString();
}

SnippetsPage::SnippetsPage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    Preferences& prefs = view.services().prefs;
    TextShortcuts& textShortcuts = view.services().textShortcuts;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // 1. Expansion.
    auto* expansionCard = new SettingCard;
    m_switch = new VelmoSwitch(QString());
    // The signal is clicked, not toggled: setChecked() in refresh() does not emit it, so showing a
    // stored value never writes it back. The preferences are captured by reference and must
    // outlive the page.
    connect(m_switch, &QAbstractButton::clicked, this, [&prefs](bool on) { prefs.capture().setSnippets(on); });
    // The switch and, under it, the notice that slides in and out with the card growing and shrinking.
    auto* expansionBox = new QWidget;
    auto* expansionColumn = new QVBoxLayout(expansionBox);
    expansionColumn->setContentsMargins(0, 0, 0, 0);
    expansionColumn->setSpacing(0);
    expansionColumn->addWidget(SettingsRows::switchRow(
        new SettingText(QStringLiteral("Expand text shortcuts"),
            QStringLiteral("Give an item any short code, for example ;sig. Typing that code in any app swaps it for "
                           "the item, text or image. Give several items the same code and they paste one after "
                           "another. Your clipboard is restored right after.")),
        m_switch));
    m_notice = new KeyAccessNotice(PlatformTexts::snippetsKeyAccessNotice());
    connect(m_notice, &KeyAccessNotice::accessRequested, this, [this] { m_view.requestAccessibility(); });
    // The gap of 14 belongs to the sliding row, so it opens and closes with the notice; the column
    // around it therefore has no spacing.
    m_noticeRow = new SlidingRow(QStringLiteral("notice"), m_notice, 14, nullptr, SlidingRow::GapSide::above);
    expansionColumn->addWidget(m_noticeRow);
    expansionCard->addRow(expansionBox);
    column->addWidget(expansionCard);

    // 2. The shortcuts.
    auto* listCard = new SettingCard;
    m_listText = new SettingText(QStringLiteral("Your shortcuts"), QString());
    // The title and, 14 below it and each other, the rows, which slide in and out.
    m_list = new SlidingRows(14, nullptr, true);
    m_list->addStart(m_listText);
    listCard->addRow(m_list);
    column->addWidget(listCard);

    m_footnote = SettingsView::footnote(QStringLiteral(
        "Shortcuts never fire in password fields, and items with a shortcut are kept until you remove them."));
    column->addWidget(m_footnote);

    connect(&prefs, &Preferences::changed, this, &SnippetsPage::refresh);
    connect(&textShortcuts, &TextShortcuts::snippetsChanged, this, &SnippetsPage::refresh);
    connect(&view, &SettingsView::stateChanged, this, &SnippetsPage::refresh);
    // The page is not visible yet, so this first call puts the notice in its open or closed state
    // without a slide.
    refresh();
}

bool SnippetsPage::noticeShown() const { return m_noticeRow->isOpen(); }

RemoveButton* SnippetsPage::removeButton(int row) const
{
    const QList<QWidget*> shown = rows();
    // The button is looked up among the children of the row, so a row needs exactly one for the
    // answer to be clear. An index out of range gives null.
    return row >= 0 && row < shown.size() ? shown.at(row)->findChild<RemoveButton*>() : nullptr;
}

void SnippetsPage::refresh()
{
    Preferences& prefs = m_view.services().prefs;
    SettingsView::Services& services = m_view.services();
    m_switch->setChecked(prefs.capture().snippets());
    m_switch->setEnabled(!services.demo);
    const bool showNotice = prefs.capture().snippets() && !m_view.accessibilityTrusted();
    // The notice slides only while the page is on screen; otherwise it is set at once, so that the
    // page does not appear with a movement already under way.
    m_noticeRow->open(showNotice, isVisible());
    m_listText->detail()->setText(services.textShortcuts.snippets().isEmpty()
            ? QStringLiteral("Add one from any card: open its menu and choose Add Text Shortcut. Select several "
                             "cards first to give them one shortcut.")
            : QStringLiteral("Manage shortcuts here, or change them from a card\u2019s menu."));
    m_listText->detail()->setVisible(true);
    rebuildRows();
    // The colour is resolved for the page's current appearance and written into the style sheet as
    // a fixed value, so it has to be set again on refresh.
    m_footnote->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(ViewAppearance::resolved(this, SettingsPalette::tertiary()).name(QColor::HexArgb)));
}

void SnippetsPage::rebuildRows()
{
    QList<SlidingRows::Row> rows;
    for (const Group& group : groups(m_view.services().textShortcuts.snippets())) {
        QString look;
        // The clip's id is part of the look although it is not displayed: the remove button holds
        // the ids it was built with, and a different clip with the same title would otherwise keep
        // a button that removes the old one. The order of the items counts too. The abbreviation
        // is left out because it is the key.
        for (const Snippet& snippet : group.items)
            look += snippet.clipID + QLatin1Char('\t') + snippet.title + QLatin1Char('\n');
        // The group is captured by value, since the list of groups is gone by the time setRows()
        // calls this.
        rows.append({ group.abbreviation, look, [this, group] { return row(group); } });
    }
    m_list->setRows(rows);
}

QList<QWidget*> SnippetsPage::rows() const { return m_list->rows(); }

QWidget* SnippetsPage::row(const Group& group)
{
    // Colours and, further down, the pixel ratio are taken from the page, because the new line has
    // no parent yet to take them from.
    const QColor tertiary = ViewAppearance::resolved(this, SettingsPalette::tertiary());
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* abbreviation = new QLabel(group.abbreviation);
    // Abbreviations are typed by the user; without this, one that looks like markup, such as <b>,
    // would be rendered as rich text.
    abbreviation->setTextFormat(Qt::PlainText);
    QFont mono = ThemeFonts::monospaced(12.5, QFont::DemiBold);
    abbreviation->setFont(mono);
    abbreviation->setFixedHeight(24);
    abbreviation->setContentsMargins(8, 0, 8, 0);
    // HexArgb writes the alpha as well, so translucent palette colours stay translucent in the
    // style sheet.
    abbreviation->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; color: %2;")
                                    .arg(ViewAppearance::resolved(this, SettingsPalette::wash()).name(QColor::HexArgb),
                                        ViewAppearance::resolved(this, SettingsPalette::ink()).name(QColor::HexArgb)));
    layout->addWidget(abbreviation);

    auto* arrow = new QLabel;
    arrow->setPixmap(QPixmap::fromImage(
        SymbolImages::symbolImage(QStringLiteral("arrow.right"), 11, tertiary, devicePixelRatioF())));
    layout->addWidget(arrow);

    // The local variable hides the static method of the same name, hence the qualified call. The
    // stretch of 1 gives the titles the spare width, which keeps the count and the button at the
    // right end.
    auto* titles = new ElidedLabel(SnippetsPage::titles(group));
    titles->setFont(ThemeFonts::system(13));
    titles->setObjectName(QStringLiteral("titles"));
    layout->addWidget(titles, 1);

    const QString count = countText(group);
    // A single item gets no label at all, since an empty one would still cost the layout another
    // spacing of 12.
    if (!count.isEmpty()) {
        auto* countLabel = new QLabel(count);
        countLabel->setObjectName(QStringLiteral("count"));
        countLabel->setFont(ThemeFonts::system(11.5));
        countLabel->setStyleSheet(QStringLiteral("color: %1;").arg(tertiary.name(QColor::HexArgb)));
        layout->addWidget(countLabel);
    }

    auto* remove
        = new RemoveButton(QStringLiteral("Remove shortcut ") + group.abbreviation, QStringLiteral("Remove shortcut"));
    // One click removes the shortcut from every clip of the group. The row is not touched here: it
    // leaves when a refresh no longer finds its abbreviation in the model.
    QStringList ids;
    for (const Snippet& snippet : group.items)
        ids.append(snippet.clipID);
    connect(
        remove, &QAbstractButton::clicked, this, [this, ids] { m_view.services().textShortcuts.removeShortcuts(ids); });
    layout->addWidget(remove);
    return line;
}

} // namespace velmo
