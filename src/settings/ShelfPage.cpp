/*
 * Builds one settings page out of five cards and keeps it in step with the preferences, the
 * pinboards and the direct-paste state. Most controls write a value and leave the page alone; the
 * change signals connected at the end of the constructor then call refresh(), which reads the
 * state again and sets the controls from it. refresh() also rebuilds the list of choices for what
 * the shelf opens to, but replaces its rows just when the options differ. Each row keeps its state
 * in dynamic properties: "chosen" is the settled answer and "mark" a number that moves between 0
 * and 1, and the row's painting reads both.
 */
#include "settings/ShelfPage.h"

#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/prefs/Preferences.h"
#include "model/ShelfEdge.h"
#include "platform/PlatformTexts.h"
#include "settings/KeyAccessNotice.h"
#include "settings/SegmentedControl.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsView.h"
#include "settings/SlidingRow.h"
#include "theme/BoardPalette.h"
#include "theme/ChoiceGroup.h"
#include "theme/Motion.h"
#include "theme/SettingCard.h"
#include "theme/SettingText.h"
#include "theme/SettingsPalette.h"
#include "theme/SoftButton.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoSwitch.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmo {

namespace {
    QString shelfSortDetail(Preferences::SortOrder order)
    {
        return order == Preferences::SortOrder::firstCopied
            ? QStringLiteral("Items stay in the order you first copied them.")
            : QStringLiteral("Items you copied most recently come first, including ones you copied again.");
    }

    // Draws a symbol centred in box at its natural size, without stretching it. The image is made
    // at the screen's pixel ratio, so its pixel size is divided by ratio to get the drawn size: 40
    // pixels at ratio 2 cover 20 units. A null image draws nothing.
    void shelfDrawSymbol(
        QPainter& p, const QString& symbol, qreal points, const QColor& colour, const QRectF& box, qreal ratio)
    {
        const QImage image = SymbolImages::symbolImage(symbol, points, colour, ratio);
        if (image.isNull())
            return;
        const QSizeF size = QSizeF(image.size()) / ratio;
        p.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
    }
} // namespace

// The return after the switch serves a value outside the four edges, which then reads like the
// bottom edge.
QString ShelfPage::edgeDetail(ShelfEdge edge)
{
    switch (edge) {
    case ShelfEdge::bottom:
        return PlatformTexts::shelfBottomDetail();
    case ShelfEdge::top:
        return PlatformTexts::shelfTopDetail();
    case ShelfEdge::left:
        return QStringLiteral("A column down the left side of the screen, one card wide.");
    case ShelfEdge::right:
        return QStringLiteral("A column down the right side of the screen, one card wide.");
    }
    return PlatformTexts::shelfBottomDetail();
}

// Puts the first letter of the raw value in upper case, so "left" would read "Left". An empty raw
// value stays empty, since left() and mid() both accept it.
QString ShelfPage::edgeTitle(ShelfEdge edge)
{
    const QString raw = ShelfEdges::rawValue(edge);
    return raw.left(1).toUpper() + raw.mid(1);
}

// Widgets come first, connections next and refresh() last. refresh() uses nearly every member
// pointer made here, and most of those have no initial value, so it must not run earlier.
ShelfPage::ShelfPage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    Preferences& prefs = view.services().prefs;
    SettingsView::Services& services = view.services();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // 1. Position.
    auto* edgeCard = new SettingCard;
    m_edgeText = new SettingText(QStringLiteral("Position"), QString());
    edgeCard->addRow(m_edgeText);
    QStringList edgeTitles;
    // Titles follow the order of allCases, and the handler below turns the chosen index back into
    // an edge through the same list. Both have to keep using one order.
    for (ShelfEdge edge : ShelfEdges::allCases)
        edgeTitles.append(edgeTitle(edge));
    // The -1 stands until refresh() at the end of the constructor puts in the stored edge; the
    // size and sort controls below start the same way.
    m_edge = new SegmentedControl(edgeTitles, -1);
    connect(m_edge, &SegmentedControl::chosen, this,
        [&prefs](int index) { prefs.shelf().setShelfEdge(ShelfEdges::allCases.at(size_t(index))); });
    m_edge->setObjectName(QStringLiteral("edge"));
    edgeCard->addRow(m_edge);
    column->addWidget(edgeCard);

    // 2. Card size.
    auto* sizeCard = new SettingCard;
    sizeCard->addRow(new SettingText(
        QStringLiteral("Card size"), QStringLiteral("Compact cards fit more items across the screen.")));
    // These titles are written out by hand, so they must match the order of allCardSizes:
    // refresh() selects 1 for compact, and the handler reads entry 1 when that segment is chosen.
    m_size = new SegmentedControl({ QStringLiteral("Regular"), QStringLiteral("Compact") }, -1);
    connect(m_size, &SegmentedControl::chosen, this,
        [&prefs](int index) { prefs.shelf().setCardSize(Preferences::allCardSizes.at(size_t(index))); });
    m_size->setObjectName(QStringLiteral("cardSize"));
    sizeCard->addRow(m_size);
    column->addWidget(sizeCard);

    // 3. Sort order.
    auto* sortCard = new SettingCard;
    m_sortText = new SettingText(QStringLiteral("Sort order"), QString());
    sortCard->addRow(m_sortText);
    // The same tie holds here: firstCopied has to be entry 1 of allSortOrders, because refresh()
    // selects 1 for it.
    m_sort = new SegmentedControl({ QStringLiteral("Recently used"), QStringLiteral("First copied") }, -1);
    connect(m_sort, &SegmentedControl::chosen, this,
        [&prefs](int index) { prefs.shelf().setSortOrder(Preferences::allSortOrders.at(size_t(index))); });
    m_sort->setObjectName(QStringLiteral("sort"));
    sortCard->addRow(m_sort);
    column->addWidget(sortCard);

    // 4. Opens to.
    auto* listCard = new SettingCard;
    listCard->addRow(new SettingText(QStringLiteral("Opens to"),
        QStringLiteral("The list Velmo shows each time you open it. You can switch filters after opening.")));
    auto* listBox = new QWidget;
    m_list = new QVBoxLayout(listBox);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    listCard->addRow(listBox);
    m_noBoards = new QLabel(QStringLiteral("Create a pinboard with + in the shelf to open straight to it."));
    m_noBoards->setFont(ThemeFonts::system(12));
    m_noBoards->setWordWrap(true);
    listCard->addRow(m_noBoards);
    column->addWidget(listCard);

    // 5. Direct paste.
    auto* pasteCard = new SettingCard;
    m_directPaste = new VelmoSwitch(QString());
    // clicked comes from the user and not from setChecked(), so refresh() can set the switch
    // without running this again. The trust state is brought up to date before refresh() because
    // the notice depends on both that and the new switch value.
    connect(m_directPaste, &QAbstractButton::clicked, this, [this, &services](bool on) {
        services.paste.setDirectPaste(on);
        m_view.refreshAccessibilityTrusted();
        refresh();
    });
    // The switch and, under it, the notice that slides in and out with the card growing and shrinking.
    auto* pasteBox = new QWidget;
    auto* pasteColumn = new QVBoxLayout(pasteBox);
    pasteColumn->setContentsMargins(0, 0, 0, 0);
    pasteColumn->setSpacing(0);
    pasteColumn->addWidget(SettingsRows::switchRow(new SettingText(QStringLiteral("Paste directly into the active app"),
                                                       QStringLiteral("Return and double-click paste straight into the "
                                                                      "app you were using, instead of only copying.")),
        m_directPaste));
    m_notice = new KeyAccessNotice(PlatformTexts::directPasteKeyAccessNotice());
    connect(m_notice, &KeyAccessNotice::accessRequested, this, [this] { m_view.requestAccessibility(); });
    m_noticeRow = new SlidingRow(QStringLiteral("notice"), m_notice, 14, nullptr, SlidingRow::GapSide::above);
    pasteColumn->addWidget(m_noticeRow);
    pasteCard->addRow(pasteBox);
    column->addWidget(pasteCard);

    // Four sources feed the page, and all lead to the same full refresh(), so it makes no
    // difference which of them changed or in what order the signals arrive.
    connect(&prefs, &Preferences::changed, this, &ShelfPage::refresh);
    connect(&services.history, &HistoryList::boardsChanged, this, &ShelfPage::refresh);
    connect(&services.paste, &CopyPaste::directPasteChanged, this, &ShelfPage::refresh);
    connect(&view, &SettingsView::stateChanged, this, &ShelfPage::refresh);
    refresh();
}

// Setting a dynamic property makes Qt send this event, which is how a spring that moves "mark"
// leads to a repaint. The event is passed on to the base class, so the row still receives it.
bool ShelfPage::eventFilter(QObject* watched, QEvent* event)
{
    // A row's mark moving: it draws again.
    if (event->type() == QEvent::DynamicPropertyChange)
        if (auto* row = qobject_cast<SoftButton*>(watched); row && m_listRows.contains(row))
            row->update();
    return QWidget::eventFilter(watched, event);
}

bool ShelfPage::noticeShown() const { return m_noticeRow->isOpen(); }

// An empty symbol marks a pinboard, the same test the row's painting uses, so the colour given
// here is the one drawn. index must lie within m_options.
QColor ShelfPage::rowDot(int index) const
{
    const ListOption& option = m_options.at(index);
    return option.symbol.isEmpty() ? BoardPalette::color(option.color) : QColor();
}

// Compares ids, not positions, so a choice holds when boards change order. If the stored id
// belongs to no row, no row is chosen.
bool ShelfPage::rowChosen(int index) const
{
    return m_view.services().prefs.shelf().defaultList() == m_options.at(index).id;
}

// Reads everything afresh and can be called at any time after construction. It writes to the
// widgets and to no preference.
void ShelfPage::refresh()
{
    Preferences& prefs = m_view.services().prefs;
    SettingsView::Services& services = m_view.services();
    const ShelfEdge edge = prefs.shelf().shelfEdge();
    // The distance from the start of the list is the segment's index: an edge found third gives 2.
    m_edge->setSelected(
        int(std::find(ShelfEdges::allCases.begin(), ShelfEdges::allCases.end(), edge) - ShelfEdges::allCases.begin()));
    m_edgeText->detail()->setText(edgeDetail(edge));
    m_size->setSelected(prefs.shelf().cardSize() == Preferences::CardSize::compact ? 1 : 0);
    m_sort->setSelected(prefs.shelf().sortOrder() == Preferences::SortOrder::firstCopied ? 1 : 0);
    m_sortText->detail()->setText(shelfSortDetail(prefs.shelf().sortOrder()));
    for (SettingText* text : { m_edgeText, m_sortText })
        text->detail()->setVisible(true);

    // Runs on every refresh, since the chosen row can change while the boards stay the same.
    rebuildList();
    m_noBoards->setVisible(services.history.boards().isEmpty());
    // A style sheet holds a fixed colour, so the colour is resolved again on each refresh. HexArgb
    // keeps the alpha, which the plain name() would drop.
    m_noBoards->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(ViewAppearance::resolved(this, SettingsPalette::tertiary()).name(QColor::HexArgb)));

    m_directPaste->setChecked(services.paste.directPaste());
    m_directPaste->setEnabled(!services.demo);
    // The notice needs both conditions: direct paste on and access not granted. With the switch
    // off it stays closed whatever the access state is.
    const bool showNotice = services.paste.directPaste() && !m_view.accessibilityTrusted();
    m_noticeRow->open(showNotice, isVisible());
}

// Works in two steps: replace the rows if the options differ, then bring the chosen state of each
// row up to date. m_options and m_listRows keep the same order and length, so one index serves
// both.
void ShelfPage::rebuildList()
{
    const auto& boards = m_view.services().history.boards();
    QList<ListOption> options { { QStringLiteral("history"), QStringLiteral("History"), QStringLiteral("clock"), 0 },
        { QStringLiteral("saved"), QStringLiteral("Saved"), QStringLiteral("bookmark"), 0 } };
    for (const Board& board : boards)
        options.append({ board.id, board.name, QString(), board.color });
    // Sizes are compared first because this form of std::equal reads as many entries from
    // m_options as options has, and would run past a shorter list. Keeping equal rows also matters
    // during a click: the preference change can lead back here while the clicked row is still
    // handling it, and that row must not be deleted. On the first call m_options is empty and
    // options has at least two entries, so the rows and m_listChoice are made then.
    const bool same = options.size() == m_options.size()
        && std::equal(options.begin(), options.end(), m_options.begin(), [](const ListOption& a, const ListOption& b) {
               return a.id == b.id && a.title == b.title && a.symbol == b.symbol && a.color == b.color;
           });
    if (!same) {
        // The group goes before the rows it was built from. Deleting a row also takes it out of
        // the layout.
        delete m_listChoice;
        m_listChoice = nullptr;
        for (SoftButton* row : std::as_const(m_listRows))
            delete row;
        m_listRows.clear();
        m_options = options;
        for (const ListOption& option : std::as_const(m_options)) {
            SoftButton* row = listRow(option);
            m_list->addWidget(row);
            m_listRows.append(row);
        }
        // The rows are one choice: Tab comes in on the chosen row, the arrows move among them, and a screen reader
        // hears radio buttons, the chosen one checked.
        m_listChoice = new ChoiceGroup(
            QList<QAbstractButton*>(m_listRows.cbegin(), m_listRows.cend()),
            [](const QAbstractButton* row) { return row->property("chosen").toBool(); }, this);
    }
    for (int i = 0; i < m_listRows.size(); ++i) {
        SoftButton* row = m_listRows.at(i);
        const bool chosen = rowChosen(i);
        // Read before the property is overwritten, as the comparison below needs the old state. On
        // a visible page, going from History to Saved springs row 0 from 1 to 0 and row 1 from 0
        // to 1, while the other rows keep their marks.
        const bool wasChosen = row->property("chosen").toBool();
        row->setProperty("chosen", chosen);
        // The mark and the row's colours follow the choice with the snappy spring; a new row shows it at once.
        if (!row->property("mark").isValid() || !isVisible())
            row->setProperty("mark", chosen ? 1.0 : 0.0);
        else if (chosen != wasChosen)
            Motion::spring(row, "mark", chosen ? 1.0 : 0.0, Motion::snappy());
        row->update();
    }
    // Comes after the loop because the group's test reads the "chosen" properties set there.
    m_listChoice->update();
}

// The row is made without a parent; adding it to the layout in rebuildList() gives it one. It has
// no "mark" yet, which is how rebuildList() recognises a new row.
SoftButton* ShelfPage::listRow(const ListOption& option)
{
    auto* row = new SoftButton;
    row->setFixedHeight(44);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setCursor(Qt::PointingHandCursor);
    row->setAccessibleName(option.title);
    // The mark moves between 0 (not chosen) and 1 (chosen): the fill and border blend, and the check grows and
    // fades in.
    row->installEventFilter(this);
    // option is captured as a copy, because the painting runs long after this call and the
    // reference would depend on m_options staying as it is.
    row->drawLabel = [row, option](QPainter& p, const QRectF& rect) {
        const bool chosen = row->property("chosen").toBool();
        // A spring can pass its target, and the clamp keeps the colour parts and the opacity below
        // within 0 to 1.
        const qreal mark = std::clamp(row->property("mark").toReal(), 0.0, 1.0);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect, 10, 10);
        const QColor wash = ViewAppearance::resolved(row, SettingsPalette::wash());
        const QColor soft = ViewAppearance::resolved(row, SettingsPalette::accentSoft());
        // A straight mix of two values: from 0.2 to 0.6 at a mark of 0.5 gives 0.4. Alpha is mixed
        // along with the colours.
        const auto blend = [mark](qreal a, qreal b) { return a + (b - a) * mark; };
        p.fillPath(shape,
            QColor::fromRgbF(float(blend(wash.redF(), soft.redF())), float(blend(wash.greenF(), soft.greenF())),
                float(blend(wash.blueF(), soft.blueF())), float(blend(wash.alphaF(), soft.alphaF()))));
        if (mark > 0) {
            QColor border = SettingsPalette::accent();
            border.setAlphaF(float(0.6 * mark));
            p.setPen(QPen(border, 1));
            p.setBrush(Qt::NoBrush);
            // The inset of 0.5 keeps the line, 1 wide, inside the row. The radius shrinks by the
            // same amount, so the border runs parallel to the fill's corners.
            p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
        }
        const qreal ratio = row->devicePixelRatioF();
        const QRectF leading(rect.left() + 14, rect.top(), 20, rect.height());
        if (!option.symbol.isEmpty()) {
            const QColor colour
                = chosen ? SettingsPalette::accent() : ViewAppearance::resolved(row, SettingsPalette::secondary());
            shelfDrawSymbol(p, option.symbol, 15, colour, leading, ratio);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(BoardPalette::color(option.color));
            p.drawEllipse(QRectF(leading.center() - QPointF(5, 5), QSizeF(10, 10)));
        }
        // From here right is the limit for the title. In a row 300 wide the title starts at 46: it
        // has 240 units up to 286, or 208 up to 254 once the chosen row leaves room for the check.
        qreal right = rect.right() - 14;
        const QRectF check(right - 20, rect.top(), 20, rect.height());
        if (mark > 0.01) {
            p.save();
            p.setOpacity(mark);
            // Moving to the centre, scaling and moving back makes the check grow from its own
            // middle. The save and restore around this keep the scale and the opacity off the
            // title drawn later.
            p.translate(check.center());
            p.scale(mark, mark);
            p.translate(-check.center());
            shelfDrawSymbol(p, QStringLiteral("checkmark.circle.fill"), 18, SettingsPalette::accent(), check, ratio);
            p.restore();
        }
        // Follows the settled state, not the mark, so the title's width changes once and does not
        // move with the animation.
        if (chosen)
            right = check.left() - 12;
        p.setFont(ThemeFonts::system(14, QFont::Medium));
        p.setPen(ViewAppearance::resolved(row, SettingsPalette::ink()));
        // The lower limit of 0 keeps a very narrow row from giving a negative width.
        const QRectF title(
            leading.right() + 12, rect.top(), std::max<qreal>(right - leading.right() - 12, 0), rect.height());
        p.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
            p.fontMetrics().elidedText(option.title, Qt::ElideRight, int(title.width())));
    };
    connect(row, &QAbstractButton::clicked, this, [this, id = option.id] {
        // Choosing the chosen row writes the same value again.
        m_view.services().prefs.shelf().setDefaultList(id);
    });
    return row;
}

} // namespace velmo
