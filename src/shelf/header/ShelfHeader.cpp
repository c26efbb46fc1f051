#include "shelf/header/ShelfHeader.h"

#include "app/model/HistoryList.h"
#include "app/prefs/Preferences.h"
#include "app/prefs/ShortcutPreferences.h"
#include "app/services/ApplicationIcon.h"
#include "platform/AccessibilityTrust.h"
#include "platform/PlatformTexts.h"
#include "shelf/header/HeaderBackdrop.h"
#include "shelf/header/KeyGuide.h"
#include "shelf/header/ShelfSearch.h"
#include "shelf/header/ShelfTabs.h"
#include "shelf/header/ShelfToolbar.h"
#include "shelf/keys/ShelfKeys.h"
#include "shelf/strip/ShelfScrollView.h"
#include "theme/Colors.h"
#include "theme/LogoView.h"
#include "theme/Motion.h"
#include "theme/SearchBox.h"
#include "theme/ShelfSurface.h"
#include "theme/TabStrip.h"
#include "theme/ThemeClock.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {
    constexpr int kButton = 32;
    constexpr int kClusterGap = 4;
    constexpr int kCenterSpacing = 10;
    constexpr int kAfterTabs = 4;
    constexpr int kAddBoard = 30;
    constexpr int kStatusMaxWidth = 260;
    constexpr int kTabRowHeight = 36;

    // A one-point line in the palette's line colour: the separators of the header.
    class Hairline final : public QWidget {
    public:
        explicit Hairline(QWidget* parent)
            : QWidget(parent)
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(rect(), ViewAppearance::resolved(this, Colors::velmoLine()));
        }
    };

    QRect centredAt(int x, int centreY, int width, int height) { return { x, centreY - height / 2, width, height }; }

    int naturalWidth(const QWidget* w) { return std::max(0, w->sizeHint().width()); }
} // namespace

ShelfHeader::ShelfHeader(Services services, QWidget* content)
    : QObject(content)
    , m_services(std::move(services))
    , m_content(content)
{
    if (!m_services.icons) {
        m_ownIcons = std::make_unique<ApplicationIcon>();
        m_services.icons = m_ownIcons.get();
    }

    // Children are stacked in the order they are made: the backdrop lies under every control.
    m_backdrop = new HeaderBackdrop(content);
    m_backdrop->hide();

    m_logo = new LogoView(content);
    m_logo->setToolTip(m_services.demo ? QStringLiteral("Velmo Preview · sample cards") : QStringLiteral("Velmo"));

    m_previewBadge = new ThemeLabel(
        QStringLiteral("PREVIEW"), ThemeFonts::system(9.5, QFont::DemiBold), Colors::velmoAccentText(), content);
    m_previewBadge->setVisible(m_services.demo);

    m_status = new ThemeLabel(QString(), ThemeFonts::system(11.5, QFont::Medium), Colors::velmoSecondary(), content);
    m_status->setPartSeparator(QStringLiteral(" · "));

    m_permissionButton = new VelmoButton(QStringLiteral("Permission needed"),
        QStringLiteral("exclamationmark.triangle.fill"), VelmoButton::Style::Pill, content);
    m_permissionButton->setTint(QColor::fromRgbF(1.0, 0.584, 0.0));
    m_permissionButton->setFont(ThemeFonts::system(11.5, QFont::DemiBold));
    m_permissionButton->setAccessibleName(QStringLiteral("Permission needed"));
    m_permissionButton->setToolTip(PlatformTexts::permissionNeededTip());
    connect(
        m_permissionButton, &VelmoButton::clicked, this, [this] { Q_EMIT permissionRequested(m_permissionButton); });
    m_permissionButton->hide();

    // The row of tabs on a side shelf: it holds the tabs that fit whole and offers the rest at its end, so the
    // wheel goes on to the cards; should the row ever be wider, it glides along one axis with fading edges.
    m_tabScroll = new ShelfScrollView(ThemeClock::get(), content);
    m_tabScroll->setObjectName(QStringLiteral("tabScroll"));
    m_tabScroll->setFadesEdges(true);
    m_tabDocument = new QWidget;
    m_tabDocument->setObjectName(QStringLiteral("tabDocument"));
    m_tabDocument->setAutoFillBackground(false);
    m_tabScroll->setDocument(m_tabDocument);
    m_tabScroll->hide();

    m_toolbar = new ShelfToolbar(ShelfToolbar::Services { m_services.history, m_services.paste, m_services.prefs,
                                     m_services.shortcuts, m_services.trust },
        *content, this);
    m_toolbarDivider = new Hairline(content);
    for (VelmoButton* button : { m_toolbar->guideButton(), m_toolbar->savedButton(), m_toolbar->eyedropperButton(),
             m_toolbar->moreButton(), m_toolbar->hideButton() })
        button->setFixedSize(kButton, kButton);

    // The middle: tabs and the new-pinboard button, and on a bottom or top shelf the search box before them.
    m_center = new QWidget(content);
    m_center->setObjectName(QStringLiteral("center"));
    m_centerDivider = new Hairline(m_center);
    m_tabs = new ShelfTabs(m_services.history, m_services.edits, m_services.line, this);
    m_tabs->strip()->setParent(m_center);
    m_tabs->strip()->show();
    connect(m_tabs->strip(), &TabStrip::roomWanted, this, &ShelfHeader::place);
    m_addBoardButton = new VelmoButton(QString(), QStringLiteral("plus"), VelmoButton::Style::Quiet, m_center);
    m_addBoardButton->setAccessibleName(QStringLiteral("New pinboard"));
    m_addBoardButton->setToolTip(QStringLiteral("New pinboard"));
    m_addBoardButton->setKeyHint(ShelfKeys::keyText(ShelfKeyAction::Command::newBoard));
    m_addBoardButton->setFixedSize(kAddBoard, kAddBoard);
    connect(m_addBoardButton, &VelmoButton::clicked, this, [this] { Q_EMIT newBoardRequested(); });

    m_search = new ShelfSearch(m_services.history, *m_services.icons, m_services.clock, m_center, this);
    m_search->box()->setFixedHeight(kButton);
    connect(m_search, &ShelfSearch::widthChanged, this, &ShelfHeader::place);

    // Made while the content may already show: every control is shown explicitly; the layout hides what an
    // edge does not use.
    const ShelfToolbar& bar = *m_toolbar;
    for (QWidget* control : std::initializer_list<QWidget*> { m_logo, m_status, bar.guide(), bar.guideButton(),
             bar.savedButton(), bar.eyedropperButton(), m_toolbarDivider, bar.moreButton(), bar.hideButton(), m_center,
             m_centerDivider, m_addBoardButton, m_search->box() })
        control->show();

    connect(m_toolbar, &ShelfToolbar::guideChanged, this, &ShelfHeader::place);
    content->installEventFilter(this);
    m_center->installEventFilter(this);

    m_toolbar->rebuildHints();
    m_toolbar->setGuide(m_services.prefs.shelf().showGuide(), false);
    applyLayout(m_services.prefs.shelf().shelfEdge());
}

ShelfHeader::~ShelfHeader() = default;

bool ShelfHeader::sideShelf() const { return m_layoutEdge && ShelfEdges::isVertical(*m_layoutEdge); }

bool ShelfHeader::applyLayout(ShelfEdge edge)
{
    if (!m_content)
        return false;
    if (auto* surface = qobject_cast<ShelfSurface*>(m_content.data()))
        surface->setEdge(edge);
    if (m_layoutEdge && ShelfEdges::isVertical(*m_layoutEdge) == ShelfEdges::isVertical(edge)) {
        m_layoutEdge = edge;
        Q_EMIT laidOut(edge, false);
        return false;
    }
    m_layoutEdge = edge;
    const bool side = ShelfEdges::isVertical(edge);
    arrangeCenter(side);
    m_search->setSideShelf(side);
    m_logo->setCompact(side);
    m_tabScroll->setVisible(side);
    m_backdrop->setVisible(side);
    updateHeaderBackdrop(false);
    m_toolbar->guide()->setVisible(!side);
    m_toolbar->guideButton()->setVisible(!side);
    m_toolbarDivider->setVisible(!side);
    m_previewBadge->setVisible(!side && m_services.demo);
    m_permissionButton->setText(side ? QString() : QStringLiteral("Permission needed"));
    m_permissionButton->updateGeometry();
    updateStatusVisibility();
    place();
    Q_EMIT laidOut(edge, true);
    return true;
}

void ShelfHeader::arrangeCenter(bool side)
{
    // On a side shelf the search box has a row of its own and the tabs scroll in the tab row.
    SearchBox* box = m_search->box();
    box->setParent(side ? m_content.data() : m_center);
    m_centerDivider->setVisible(!side);
    m_center->setParent(side ? m_tabDocument : m_content.data());
    if (!side)
        m_center->stackUnder(m_toolbar->guide());
    else
        box->stackUnder(m_toolbar->guide());
    m_center->show();
    box->show();
}

QSize ShelfHeader::centerNaturalSize() const
{
    int width = naturalWidth(m_tabs->strip()) + kAfterTabs + kAddBoard;
    if (!sideShelf())
        width += int(std::ceil(m_search->width())) + kCenterSpacing + 1 + kCenterSpacing;
    return { width, kButton };
}

void ShelfHeader::place()
{
    if (!m_content || m_placing)
        return;
    m_placing = true;
    const bool side = sideShelf();
    const ShelfToolbar& bar = *m_toolbar;
    KeyGuide* guide = bar.guide();
    SearchBox* searchBox = m_search->box();
    const int w = m_content->width();
    const bool demo = m_services.demo;

    m_backdrop->setGeometry(0, 0, w, HeaderBackdrop::kHeight + HeaderBackdrop::kFade);

    // Row 1, left: logo, badge, status line, permission button.
    const int logoWidth = side ? 26 : int(std::ceil(LogoView::kArtWidth));
    m_logo->setGeometry(centredAt(22, kRow1, logoWidth, 20));
    const QSize badge = m_previewBadge->sizeHint();
    m_previewBadge->setGeometry(
        centredAt(m_logo->geometry().right() + 1 + 8, kRow1 + 1, badge.width(), badge.height()));
    const int afterBadge = m_previewBadge->geometry().right() + 1;
    const int afterLogo = m_logo->geometry().right() + 1;

    // Row 1, right: hide, saved, more, eyedropper, divider, key button, guide.
    int x = w - 16 - kButton;
    bar.hideButton()->setGeometry(centredAt(x, kRow1, kButton, kButton));
    x -= kClusterGap + kButton;
    bar.savedButton()->setGeometry(centredAt(x, kRow1, kButton, kButton));
    x -= kClusterGap + kButton;
    bar.moreButton()->setGeometry(centredAt(x, kRow1, kButton, kButton));
    x -= kClusterGap + kButton;
    bar.eyedropperButton()->setGeometry(centredAt(x, kRow1, kButton, kButton));
    const int dividerX = x - 8 - 1;
    m_toolbarDivider->setGeometry(centredAt(dividerX, kRow1, 1, 18));
    const int guideButtonX = dividerX - 8 - kButton;
    bar.guideButton()->setGeometry(centredAt(guideButtonX, kRow1, kButton, kButton));

    const int statusX = (demo && !side ? afterBadge : afterLogo) + 14;
    const QSize permission = m_permissionButton->sizeHint();
    const int permissionPart = m_permissionButton->isHidden() || side ? 0 : 10 + permission.width();
    // The middle keeps 20 clear of the status line and 14 of the guide, and 10 each side of its divider; on a
    // row too short for its least width at those gaps, 12, 8 and 6.
    int gapBefore = 20;
    int gapAfter = 14;
    int dividerSpacing = kCenterSpacing;
    const auto searchPartFor = [&] { return side ? 0 : int(std::ceil(m_search->width())) + 2 * dividerSpacing + 1; };
    // The built-in tabs (and the button that offers the pinboard tabs without room) always keep their room.
    const auto middleMinimumFor = [&] { return searchPartFor() + m_tabs->requiredWidth() + kAfterTabs + kAddBoard; };
    if (!side && guideButtonX - 4 - gapAfter - middleMinimumFor() - gapBefore - (statusX - 14 + permissionPart) < 0) {
        gapBefore = 12;
        gapAfter = 8;
        dividerSpacing = 6;
    }
    const int searchPart = searchPartFor();
    const int middleMinimum = middleMinimumFor();
    // The cap is in points, as the line's font is.
    const int statusCap = int(std::round(kStatusMaxWidth * ThemeFonts::pointScale()));
    const int middleLeast = std::max(middleMinimum, m_middleLeast);

    // On a crowded row the pinboard tabs give way first (the strip offers them in its menu), then the guide, a
    // whole group at a time, then the status line; the kind tabs and the chosen one keep their room.
    // A wrapped label's size hint is its wrapped width: the line's natural width is that of its text on one line.
    const int statusNatural = m_status->wordWrap() ? m_status->fontMetrics().horizontalAdvance(m_status->text()) + 1
                                                   : naturalWidth(m_status);
    int statusWidth = std::min(statusNatural, statusCap);
    if (side) {
        statusWidth = std::min(statusWidth, dividerX + 1 - statusX);
    } else {
        statusWidth
            = std::min(statusWidth, guideButtonX - 4 - gapAfter - middleLeast - gapBefore - permissionPart - statusX);
    }
    // A line cut to a few letters says nothing: it takes no room at all then. Its first part (the item count)
    // is enough: the parts after it give way first.
    const int statusLeast = std::min(
        m_status->firstPartWidth(), QFontMetrics(m_status->font()).horizontalAdvance(QStringLiteral("25 items…")));
    if (statusWidth < statusNatural && statusWidth < statusLeast)
        statusWidth = 0;
    statusWidth = std::max(statusWidth, 0);
    // A message longer than the line's room (a failure of the history) takes a second line rather than being
    // cut; beyond two lines the row has no room, and the tooltip holds the rest.
    const int oneLine = m_status->fontMetrics().lineSpacing() + 1;
    const bool wraps = m_statusMayWrap && statusWidth > 0 && statusNatural > statusWidth;
    if (m_status->wordWrap() != wraps)
        m_status->setWordWrap(wraps);
    const int statusHeight
        = wraps ? std::min(m_status->heightForWidth(statusWidth), 2 * oneLine) : m_status->sizeHint().height();
    m_status->setGeometry(centredAt(statusX, kRow1 + 1, statusWidth, statusHeight));
    // A status line with no room left takes none: what follows it starts right after the logo (or the badge).
    const int statusRight = statusWidth > 0 ? statusX + statusWidth : statusX - 14;

    const int permissionX = side ? (demo ? afterBadge : afterLogo) + 14 : statusRight + 10;
    m_permissionButton->setGeometry(centredAt(permissionX, kRow1, permission.width(), 26));
    int leftEnd = statusRight;
    if (!m_permissionButton->isHidden())
        leftEnd = std::max(leftEnd, m_permissionButton->geometry().right() + 1);

    // The guide opens leftwards from the key button, as far as the middle's least width leaves room for, and
    // shows whole groups only.
    int guideRoom = std::max(0, guideButtonX - 4 - (leftEnd + gapBefore + middleLeast + gapAfter));
    if (!side && guide->isShown() && guide->wholeGroupsWidth(guideRoom) == 0) {
        // An open guide shows at least its last group: the kind tabs give way to the menu of tabs for it.
        const int barest = std::max(m_middleLeast, searchPart + m_tabs->leastWidth() + kAfterTabs + kAddBoard);
        const int bareRoom = std::max(0, guideButtonX - 4 - (leftEnd + gapBefore + barest + gapAfter));
        guideRoom = std::min(bareRoom, guide->leastWidth());
    }
    const int guideWidth
        = side ? 0 : std::clamp(int(std::round(guide->guideWidth())), 0, guide->wholeGroupsWidth(guideRoom));
    guide->setGeometry(centredAt(guideButtonX - 4 - guideWidth, kRow1, guideWidth, KeyGuide::kHeight));

    // The middle: [search, divider,] tabs, "+". The strip shows the tabs that fit in the room and offers the
    // rest; the middle then takes the width of what it shows.
    TabStrip* strip = m_tabs->strip();
    const QSize natural = centerNaturalSize();
    int tabsWidth = naturalWidth(strip);
    const int minLeft = leftEnd + gapBefore;
    const int maxRight = guide->geometry().left() - gapAfter;
    {
        // A side shelf's tab row holds what fits whole in its width; the rest is offered at its end.
        const int room = side ? std::max(0, w - 20 - 8) : std::max(0, maxRight - minLeft);
        tabsWidth = std::max(0, std::min(tabsWidth, room - searchPart - kAfterTabs - kAddBoard));
        strip->resize(tabsWidth, kButton);
        strip->relayout();
        tabsWidth = std::min(tabsWidth, strip->usedWidth());
    }
    const int centerWidth = searchPart + tabsWidth + kAfterTabs + kAddBoard;
    int centerLeftLimit = minLeft;
    if (!side && statusWidth < statusNatural && !m_status->isHidden()) {
        // A status line longer than its usual share takes what the middle leaves over, the middle moving
        // right as far as the guide lets it.
        const int more = std::min(
            statusNatural, maxRight - std::max(centerWidth, m_middleLeast) - gapBefore - permissionPart - statusX);
        if (more > statusWidth && more >= std::min(statusLeast, statusNatural)) {
            statusWidth = more;
            m_status->setGeometry(centredAt(statusX, kRow1 + 1, statusWidth, statusHeight));
            m_permissionButton->move(statusX + statusWidth + 10, m_permissionButton->y());
            centerLeftLimit = std::max(statusX + statusWidth,
                                  m_permissionButton->isHidden() ? 0 : m_permissionButton->geometry().right() + 1)
                + gapBefore;
        }
    }
    if (side) {
        const int rowWidth = std::max(0, w - 20);
        m_tabScroll->setGeometry(centredAt(10, kRow3, rowWidth, kTabRowHeight));
        m_tabDocument->resize(std::max(m_tabScroll->width(), centerWidth + 8), kTabRowHeight);
        m_center->setGeometry(centredAt(4, kTabRowHeight / 2, centerWidth, natural.height()));
        searchBox->setGeometry(centredAt(16, kRow2, std::max(0, w - 32), kButton));
    } else {
        const int centred = (w - centerWidth) / 2;
        const int left = std::max(centerLeftLimit, std::min(centred, maxRight - centerWidth));
        m_center->setGeometry(centredAt(left, kRow1, centerWidth, natural.height()));
    }
    m_middleRoom = side ? m_tabScroll->geometry()
                        : QRect(centerLeftLimit, kRow1 - kButton / 2, std::max(0, maxRight - centerLeftLimit), kButton);

    // Inside the middle.
    int cx = 0;
    const int ch = m_center->height();
    if (!side) {
        const int searchWidth = int(std::round(m_search->width()));
        searchBox->setGeometry(centredAt(cx, ch / 2, searchWidth, kButton));
        cx += searchWidth + dividerSpacing;
        m_centerDivider->setGeometry(centredAt(cx, ch / 2, 1, 18));
        cx += 1 + dividerSpacing;
    }
    strip->setGeometry(centredAt(cx, ch / 2, tabsWidth, kButton));
    cx += tabsWidth + kAfterTabs;
    m_addBoardButton->setGeometry(centredAt(cx, ch / 2, kAddBoard, kAddBoard));
    m_placing = false;
    Q_EMIT placed();
}

void ShelfHeader::setMiddleLeast(int width)
{
    if (width == m_middleLeast)
        return;
    m_middleLeast = width;
    place();
}

int ShelfHeader::headerHeight() const { return sideShelf() ? HeaderBackdrop::kHeight : 57; }

void ShelfHeader::updateHeaderBackdrop(bool animated)
{
    const bool solid = sideShelf() && m_scrollOffset > kSolidAfter;
    if (solid == m_headerSolid)
        return;
    m_headerSolid = solid;
    if (animated && !VelmoTheme::reduceMotion())
        Motion::fade(m_backdrop, solid ? 1 : 0, solid ? 0.18 : 0.24);
    else
        Motion::fade(m_backdrop, solid ? 1 : 0, 0);
}

void ShelfHeader::setScrollOffset(qreal offset, bool animated)
{
    m_scrollOffset = offset;
    updateHeaderBackdrop(animated);
}

void ShelfHeader::setPermissionSignature(const QString& signature)
{
    m_permissionSignature = signature;
    m_permissionButton->setVisible(!signature.isEmpty());
    updateStatusVisibility();
    place();
}

void ShelfHeader::updateStatusVisibility() { m_status->setVisible(!(sideShelf() && !m_permissionSignature.isEmpty())); }

bool ShelfHeader::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_content || watched == m_center)
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmo
