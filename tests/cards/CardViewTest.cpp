/*
 * Most tests here build a CardView, set its state or content, and then read pixels from the
 * picture renderImage returns. Others drive the setters and mouse events, and compare redraw and
 * paint counters, signal counts or elevation values. The theme set by VelmoTheme::apply and the
 * clock set by ThemeClock::set are shared by the whole process, so a test that needs a certain
 * look applies it before it makes its card. CardElevation::of is checked on its own as a table,
 * and the card's shadow values are then read against numbers from that table.
 */
#include "cards/CardView.h"
#include "CardSamples.h"
#include "cards/CardElevation.h"
#include "cards/CardPainter.h"
#include "support/FakeScheduler.h"
#include "support/ShotChecks.h"
#include "support/ThemeFixture.h"
#include "theme/Colors.h"
#include "theme/MetalRing.h"
#include "theme/Motion.h"
#include "theme/ThemeClock.h"

#include <QMouseEvent>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

class CardViewTest : public ThemeFixture { };

// Share of pixels in a rectangle that differ from the colour at `background`.
double inkShare(const QImage& img, const QRect& rect, QPoint background)
{
    // The reference colour is read from the same picture, so the measure works in every look. A
    // pixel counts when its three channel differences add up to more than 30: ten off in each
    // channel is still background, eleven in each is ink. Alpha is not compared.
    const QRgb bg = img.pixel(background);
    int differ = 0, all = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. The rectangle
    // has to lie within the picture, as nothing is clipped here.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x, ++all) {
            const QRgb p = img.pixel(x, y);
            if (std::abs(qRed(p) - qRed(bg)) + std::abs(qGreen(p) - qGreen(bg)) + std::abs(qBlue(p) - qBlue(bg)) > 30)
                ++differ;
        }
    }
    // An empty rectangle has no pixels and gives 0 instead of dividing by zero.
    return all ? double(differ) / all : 0;
}

TEST_F(CardViewTest, EveryKindRendersAtBothScalesInEveryLook)
{
    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        for (const Sample& s : cardSamples()) {
            CardView card;
            card.content() = s.content;
            for (qreal scale : { 1.0, 0.82 }) {
                const QImage img = card.renderImage(scale);
                // Broken sizes round up: at 0.82 the card is 223.04 by 239.44, so the picture is
                // 224 by 240 and no edge is cut off.
                EXPECT_EQ(img.size(), QSize(qCeil(272 * scale), qCeil(292 * scale)));
                // Something is drawn in the body, and the corner outside the rounded card stays clear.
                const QRect body = QRectF(14 * scale, 40 * scale, 244 * scale, 200 * scale).toRect();
                // The reference point lies left of and above the body, on the bare card. At scale
                // 1 the body has 244 * 200 = 48800 pixels, so more than 488 of them must differ.
                EXPECT_GT(inkShare(img, body, QPoint(int(8 * scale), int(30 * scale))), 0.01) << look << s.name;
                EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << look << s.name;
            }
        }
    }
}

TEST_F(CardViewTest, ColourBodyShowsTheSwatchAndItsValues)
{
    // The content is changed in place with no redraw() between, so each renderImage call has to
    // draw from the content as it is at that moment.
    CardView card;
    card.content().presentation = ClipPresentation::color;
    card.content().preview = QStringLiteral("#FF0000");
    const QImage img = card.renderImage(1.0);
    EXPECT_EQ(img.pixelColor(136, 90), QColor(255, 0, 0));
    // No colour: a black swatch.
    card.content().preview = QStringLiteral("tomato");
    // Qt itself knows "tomato" as a colour name, so this also pins that the card does not take
    // names for colours.
    EXPECT_EQ(card.renderImage(1.0).pixelColor(136, 90), QColor(0, 0, 0));
}

TEST_F(CardViewTest, ElevationOfEveryStateInEveryLook)
{
    for (int look = 0; look < 3; ++look) {
        const CardLook l = CardLook(look);
        const bool dark = l != CardLook::Light;
        const QColor shadow = CardLooks::resolve(l, Colors::velmoShadow());
        // Four bits give all 16 states. The expectations read the fields by name, so they hold
        // whichever bit fills which field.
        for (int bits = 0; bits < 16; ++bits) {
            const CardElevation::State s { bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8) };
            const CardElevation e = CardElevation::of(s, l);
            SCOPED_TRACE(testing::Message() << "look " << look << " bits " << bits);
            EXPECT_EQ(e.scale, s.pressed ? 0.975 : 1);
            // A press cancels the lift but not the hover shadow: hovered and pressed together give
            // scale 0.975, lift 0 and shadow radius 16.
            EXPECT_EQ(e.lift, !s.pressed && s.hovered ? 4 : 0);
            // Selection raises a card only together with focus, and then wins over hover. A card
            // that is selected but not focused stays at 0 unless it is hovered.
            EXPECT_EQ(e.z, s.selected && s.focused ? 2 : s.hovered ? 1 : 0);
            EXPECT_EQ(e.ring, s.selected && s.focused && dark);
            // The order of the branches is the precedence. Only the light look has a shadow of its
            // own for the focused selection; in the dark looks the ring marks it, and the shadow
            // stays that of hover or rest.
            if (s.selected && s.focused && !dark) {
                EXPECT_EQ(std::tuple(e.shadowRadius, e.shadowOpacity, e.shadowColor),
                    std::tuple(16.0, 0.24, QColor(Qt::black)));
            } else if (s.hovered) {
                EXPECT_EQ(std::tuple(e.shadowRadius, e.shadowOpacity, e.shadowColor),
                    std::tuple(16.0, dark ? 0.5 : 0.16, shadow));
            } else {
                EXPECT_EQ(std::tuple(e.shadowRadius, e.shadowOpacity, e.shadowColor),
                    std::tuple(dark ? 6.0 : 9.0, dark ? 0.3 : 0.09, shadow));
            }
        }
    }
}

// The metal ring needs a dark look, selection and focus all at once. Taking the focus away must
// remove it although the card stays selected.
TEST_F(CardViewTest, RingOnlyOnTheFocusedCardOfDarkLooks)
{
    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        CardView card;
        card.setSelected(true);
        EXPECT_FALSE(card.metal()) << look;
        card.setFocusedCard(true);
        EXPECT_EQ(card.metal() != nullptr, QByteArray(look) != "light") << look;
        // The level does not depend on the look: the light card has no metal ring but still rises
        // to 2.
        EXPECT_EQ(card.zLevel(), 2);
        card.setFocusedCard(false);
        EXPECT_FALSE(card.metal()) << look;
    }
    // The light look draws its own double ring instead: dark outer, white inner.
    VelmoTheme::apply(QStringLiteral("light"));
    CardView card;
    card.setSelected(true);
    card.setFocusedCard(true);
    const QImage img = card.renderImage(1.0);
    // Both points are on the middle column of the 272 wide card, on rows 1 and 3 from the top, so
    // one falls in the outer ring and the other in the inner one.
    EXPECT_LT(qGray(img.pixel(136, 1)), 80);
    EXPECT_GT(qGray(img.pixel(136, 3)), 200);
}

TEST_F(CardViewTest, UnchangedValuesRedrawNothing)
{
    CardView card;
    // Counts are compared with this start, so drawing done while the card is constructed does not
    // matter.
    const int start = card.redrawCount();
    card.setSelected(false);
    card.setFocusedCard(false);
    card.setMultiSelecting(false);
    card.setFresh(false);
    card.setShowsShortcut(true); // no shortcut position: stored, not drawn
    EXPECT_EQ(card.redrawCount(), start);
    EXPECT_TRUE(card.showsShortcut());

    const QImage picture = samplePicture(40, 30);
    card.setThumbnail(picture);
    EXPECT_EQ(card.redrawCount(), start + 1);
    card.setThumbnail(picture); // the same picture
    QImage copy = picture; // shares the picture, so the same identity
    card.setThumbnail(copy);
    EXPECT_EQ(card.redrawCount(), start + 1);
    // Taking the picture away is a change like any other and costs one redraw.
    card.setThumbnail({});
    EXPECT_EQ(card.redrawCount(), start + 2);

    card.setSelected(true);
    card.setSelected(true);
    EXPECT_EQ(card.redrawCount(), start + 3);

    // Painting counts too: a shown card that is told the same thing again paints nothing more.
    card.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.paintCount() > 0; }, 5000));
    ASSERT_TRUE(waitPastPostedEvents()); // no paint of the show is still to come
    const int paints = card.paintCount();
    card.setSelected(true);
    card.setFresh(false);
    // A repaint asked for by the two setters would be delivered here, so an unchanged count means
    // that none was asked for.
    QCoreApplication::processEvents();
    EXPECT_EQ(card.paintCount(), paints);
}

// The state shadow is taken over at once, but the scale and lift of that state are not:
// CardElevation gives 0.975 for a pressed card, while this one stays at 1. The opacity 0.16 is the
// hover value of the light look, which has to be in force here.
TEST_F(CardViewTest, SetUpLeavesTheIdentityTransformAndTheStateShadow)
{
    CardView card;
    card.setHovered(true);
    card.setPressed(true);
    card.updateElevation(false);
    EXPECT_EQ(card.elevationScale(), 1);
    EXPECT_EQ(card.lift(), 0);
    EXPECT_EQ(card.shadowRadius(), 16);
    EXPECT_DOUBLE_EQ(card.shadowOpacity(), 0.16);
}

TEST_F(CardViewTest, PulseSqueezesAndReturnsOnTheClock)
{
    // The clock is declared before the cards so that it outlives them, and it is taken out of
    // ThemeClock at the end. Otherwise later tests would use a pointer to a dead local.
    FakeScheduler clock;
    ThemeClock::set(&clock);
    CardView card;
    card.pulse();
    EXPECT_TRUE(Motion::isAnimating(&card, "elevationScale"));
    card.updateElevation(false); // stops the squeeze
    clock.advance(std::chrono::milliseconds(90));
    // Either a way back is running or the scale is already 1. What must not happen is a card left
    // squeezed with nothing moving it.
    EXPECT_TRUE(Motion::isAnimating(&card, "elevationScale") || card.elevationScale() == 1);

    // Under Reduce Motion the pulse does nothing at all.
    m_desktop.setReduceMotion(true);
    CardView still;
    still.pulse();
    EXPECT_FALSE(Motion::isAnimating(&still, "elevationScale"));
    EXPECT_EQ(still.elevationScale(), 1);
    ThemeClock::set(nullptr);
}

TEST_F(CardViewTest, PressReleaseAndAccessibilityPress)
{
    CardView card;
    EXPECT_TRUE(card.accessibilityPerformPress()); // no one listening: nothing happens
    int clicks = 0, releases = 0, prepared = 0, menus = 0;
    QObject::connect(&card, &CardView::clicked, &card, [&](QMouseEvent*) { ++clicks; });
    QObject::connect(&card, &CardView::released, &card, [&] { ++releases; });
    QObject::connect(&card, &CardView::dragPrepared, &card, [&] { ++prepared; });
    QObject::connect(&card, &CardView::contextRequested, &card, [&] { ++menus; });
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(136, 146));
    EXPECT_TRUE(card.pressed());
    // The point is optional, so the test has to stop here when it is empty, before the next line
    // reads it.
    ASSERT_TRUE(card.mouseDownPoint());
    EXPECT_EQ(*card.mouseDownPoint(), QPointF(136, 146));
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(136, 146));
    EXPECT_FALSE(card.pressed());
    EXPECT_EQ(std::tuple(clicks, releases, prepared), std::tuple(1, 1, 1));
    QTest::mousePress(&card, Qt::RightButton, {}, QPoint(10, 10));
    // No right release is sent, so clicked comes with the right press itself. A listener that
    // wants only left clicks has to look at the event's button.
    EXPECT_EQ(std::tuple(clicks, menus), std::tuple(2, 1));
    EXPECT_FALSE(card.pressed());
    EXPECT_TRUE(card.accessibilityPerformPress());
    // The accessibility press reports a click but no release: clicks go from 2 to 3 and releases
    // stay at 1.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(releases, 1);
}

TEST_F(CardViewTest, BadInputDrawsWithoutHarm)
{
    const QString rtl = QStringLiteral("مرحبا بالعالم، هذا نص طويل يكتب من اليمين إلى اليسار\nسطر ثان");
    const QString cjk = QStringLiteral("漢字とかなの混じった長い文章がカードに入ります。折り返しも確認します。");
    // The first two code points lie beyond 16 bits and become surrogate pairs in the QString; the
    // last is a noncharacter.
    const QString noGlyph = QString::fromUcs4(U"\U0010FFFD\U000E01EF\uFFFF unknown glyphs");
    // One unbroken word of 16777216 letters, which offers no place to wrap.
    const QString huge = QStringLiteral("Head line\n") + QString(16 * 1024 * 1024, QLatin1Char('w'));
    const QString blank = QStringLiteral("\n\n   \n\t\n");
    for (const QString& text : { rtl, cjk, noGlyph, huge, blank }) {
        for (ClipPresentation kind : { ClipPresentation::text, ClipPresentation::link, ClipPresentation::code }) {
            CardView card;
            card.content().presentation = kind;
            card.content().preview = text;
            card.content().title = text;
            card.content().source = text;
            card.content().time = QStringLiteral("Just now");
            card.content().richCode = CodeHighlighter::highlight(text, 1500, 10.5, true);
            card.content().boardColors = QList<QColor>(9, Qt::red);
            const QImage img = card.renderImage(0.82);
            EXPECT_FALSE(img.isNull());
        }
    }
    // Pictures that are empty, of zero size or undecodable, and missing icons.
    CardView card;
    // One card goes through all kinds, so each is drawn with what the round before left in the
    // content.
    for (ClipPresentation kind : { ClipPresentation::image, ClipPresentation::video, ClipPresentation::files,
             ClipPresentation::file, ClipPresentation::link }) {
        card.content().presentation = kind;
        card.content().thumbnail = QImage::fromData(QByteArray("not a png"));
        card.content().linkImage = QImage(0, 0, QImage::Format_ARGB32);
        // Qt makes a null image when either side is zero, so both entries are null, but the list
        // still has two icons to lay out.
        card.content().fileIcons = { QImage(), QImage(1, 0, QImage::Format_ARGB32) };
        card.content().sourceIcon = QImage();
        // The title is then present but empty, which is not the same as having no link title.
        card.content().linkTitle = QString();
        EXPECT_FALSE(card.renderImage(1.0).isNull());
    }
}

TEST_F(CardViewTest, ReminderAndDotsInMultiSelection)
{
    CardView card;
    card.content().reminder = QDateTime::currentDateTime();
    card.content().abbreviation = QStringLiteral("sig");
    card.content().boardColors = { QColor(255, 0, 0), QColor(0, 0, 255) };
    card.content().time = QStringLiteral("5m ago");
    card.setMultiSelecting(true);
    card.setSelected(true);
    const QImage img = card.renderImage(1.0);
    // The check circle is filled, the two dots sit left of it (red first), and no pill is drawn.
    EXPECT_LT(qGray(img.pixel(244, 14)), 120);
    // The colours must match exactly, so the points have to be well inside the dots, away from
    // blended edges. The dots are ten pixels apart and keep the order of the list.
    EXPECT_EQ(img.pixelColor(218, 19), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(228, 19), QColor(0, 0, 255));
}

} // namespace
