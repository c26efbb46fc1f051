#include "support/ThemeFixture.h"

#include "support/FakeScheduler.h"
#include "theme/MascotView.h"
#include "theme/Motion.h"
#include "theme/ThemeClock.h"
#include "theme/ThemeFonts.h"
#include "theme/ToastController.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPromise>
#include <QScreen>
#include <QTest>

using namespace velmo;
using namespace velmo::test;
using namespace std::chrono_literals;

namespace {

class Toast : public ThemeFixture {
protected:
    void SetUp() override
    {
        ThemeFixture::SetUp();
        ThemeClock::set(&m_clock);
    }
    void TearDown() override
    {
        ThemeClock::set(nullptr);
        ThemeFixture::TearDown();
    }
    static ToastController::Content copied()
    {
        ToastController::Content c;
        c.title = QStringLiteral("Copied");
        c.subtitle = QStringLiteral("From Firefox");
        c.symbol = QStringLiteral("doc.on.doc");
        return c;
    }
    FakeScheduler m_clock;
};

} // namespace

TEST_F(Toast, FramesOfTheCapsule)
{
    EXPECT_EQ(ToastController::frameFor(QRect(0, 0, 1280, 800), QRect(0, 28, 1280, 772)), QRect(416, 28, 448, 98));
    EXPECT_EQ(ToastController::frameFor(QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1920, 1040)),
        QRect(1280 + 960 - 224, 0, 448, 98));
    ToastWindow w;
    w.setMorph(1);
    EXPECT_EQ(w.bodyRect(), QRectF(24, 10, 400, 58));
    EXPECT_DOUBLE_EQ(w.bodyRadius(), 29);
    w.setMorph(0);
    EXPECT_EQ(w.bodyRect(), QRectF(144, 4, 160, 38));
    EXPECT_DOUBLE_EQ(w.bodyRadius(), 14);
    // A thumbnail makes the text 50 narrower.
    const qreal wide = w.titleFrame().width();
    w.thumbnail = QImage(80, 60, QImage::Format_RGB32);
    EXPECT_DOUBLE_EQ(w.titleFrame().width(), wide - 50);
    EXPECT_DOUBLE_EQ(w.subtitleFrame().width(), wide - 50);
}

TEST_F(Toast, ReduceMotionShowsAndHidesAtOnce)
{
    m_desktop.setReduceMotion(true);
    ToastController toast;
    toast.show(copied(), 1.5);
    EXPECT_TRUE(toast.isShowing());
    EXPECT_DOUBLE_EQ(toast.window()->morph(), 1);
    EXPECT_DOUBLE_EQ(toast.window()->contentOpacity(), 1);
    EXPECT_EQ(toast.window()->title, QStringLiteral("Copied"));
    EXPECT_FALSE(toast.window()->leading.isNull());
    m_clock.advance(1499ms);
    EXPECT_TRUE(toast.isShowing());
    m_clock.advance(1ms);
    EXPECT_FALSE(toast.isShowing());
}

// Without a compositing manager the window is cut to the capsule, so that its corners show the desktop and
// not black; with one the window stays whole and translucent.
TEST_F(Toast, WithoutACompositorTheWindowIsCutToTheCapsule)
{
    m_desktop.setReduceMotion(true);
    m_desktop.setCompositing(false);
    ToastController toast;
    toast.show(copied(), 1.5);
    const QRegion mask = toast.window()->mask();
    const QRectF body = toast.window()->bodyRect();
    EXPECT_TRUE(mask.contains(body.center().toPoint()));
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(body.topLeft().toPoint() + QPoint(1, 1))) << "the rounded corner";
    EXPECT_FALSE(mask.contains(QPoint(int(body.right()) + 2, int(body.center().y()))));

    m_desktop.setCompositing(true);
    toast.show(copied(), 1.5);
    EXPECT_TRUE(toast.window()->mask().isEmpty());
}

// The paste-in-sequence toast's title fits the capsule's title width in the font size it was chosen for; set
// wider by the desktop's font, the capsule widens so that the title shows whole, and narrows again after.
TEST_F(Toast, TheCapsuleWidensForATitleTheDesktopsFontSetsWider)
{
    m_desktop.setReduceMotion(true);
    ToastController toast;
    ToastController::Content sequence = copied();
    sequence.title = QStringLiteral("Ready \u00b7 press Ctrl+V to paste 1 of 3");
    sequence.subtitle = QStringLiteral("Next: \u201cMeeting notes for Thursday\u201d \u00b7 esc stops");
    toast.show(sequence, 1.5);
    ToastWindow* w = toast.window();
    const QFont titleFont = ThemeFonts::system(12.5, QFont::DemiBold);
    const qreal needed = QFontMetricsF(titleFont).horizontalAdvance(sequence.title);
    EXPECT_LE(needed / ThemeFonts::pointScale(), 364 - 42) << "whole at the size the widths were chosen for";
    EXPECT_GE(w->titleFrame().width(), needed) << "whole on this desktop";
    EXPECT_EQ(w->width(), ToastWindow::kSize.width() + int(w->extraWidth()));
    EXPECT_DOUBLE_EQ(w->bodyRect().width(), ToastWindow::kExpanded.width() + w->extraWidth());
    EXPECT_DOUBLE_EQ(w->bodyRect().center().x(), w->width() / 2.0) << "centred";

    toast.show(copied(), 1.5);
    EXPECT_EQ(w->extraWidth(), 0);
    EXPECT_EQ(w->width(), ToastWindow::kSize.width());
}

// A long item's name in the paste-in-sequence toast is cut, never the key hint after it.
TEST_F(Toast, TheKeyHintAfterALongNameStaysWhole)
{
    m_desktop.setReduceMotion(true);
    ToastController toast;
    ToastController::Content sequence = copied();
    sequence.title = QStringLiteral("Pasting in sequence \u00b7 2 of 3");
    sequence.subtitle = QStringLiteral("Next: \u201c%1\u201d \u00b7 esc stops").arg(QString(120, QLatin1Char('w')));
    toast.show(sequence, 1.5);
    const QString shown = toast.window()->shownSubtitle();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" \u00b7 esc stops"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2026"))) << "the name is cut";
    EXPECT_LE(
        QFontMetricsF(ThemeFonts::system(11.5)).horizontalAdvance(shown), toast.window()->subtitleFrame().width());
    sequence.subtitle = QStringLiteral("From Firefox");
    toast.show(sequence, 1.5);
    EXPECT_EQ(toast.window()->shownSubtitle(), sequence.subtitle);
}

TEST_F(Toast, ASecondShowReplacesTheFirstAndItsTimer)
{
    ToastController toast;
    toast.show(copied(), 1.0);
    m_clock.advance(120ms); // the content fades in after 0.12 s
    EXPECT_TRUE(Motion::isAnimating(toast.window(), "contentOpacity"));
    m_clock.advance(380ms);
    auto second = copied();
    second.title = QStringLiteral("Copied from Terminal");
    toast.show(second, 2.0);
    EXPECT_EQ(toast.window()->title, QStringLiteral("Copied from Terminal"));
    m_clock.advance(1000ms); // the first timer would have fired here
    EXPECT_TRUE(toast.isShowing());
    m_clock.advance(1000ms); // the second one starts the hide
    m_clock.advance(240ms);
    EXPECT_FALSE(toast.isShowing());
}

TEST_F(Toast, AShowDuringTheHideKeepsItOnScreen)
{
    ToastController toast;
    toast.show(copied());
    m_clock.advance(10s); // no duration: it stays
    EXPECT_TRUE(toast.isShowing());
    toast.hide();
    m_clock.advance(100ms);
    toast.show(copied());
    m_clock.advance(1s);
    EXPECT_TRUE(toast.isShowing());
    toast.hide();
    toast.hide(); // twice is fine
    m_clock.advance(240ms);
    EXPECT_FALSE(toast.isShowing());
}

TEST_F(Toast, LeadingSlot)
{
    m_desktop.setReduceMotion(true);
    ToastController toast;
    auto both = copied();
    both.icon = QImage(16, 16, QImage::Format_ARGB32);
    both.icon.fill(Qt::red);
    toast.show(both);
    EXPECT_EQ(toast.window()->leading.pixelColor(8, 8), QColor(Qt::red)); // the icon wins over the symbol
    EXPECT_FALSE(toast.window()->mascot()->isVisibleTo(toast.window()));
    auto withMascot = copied();
    withMascot.mascotState = MascotState::captured;
    toast.show(withMascot);
    EXPECT_TRUE(toast.window()->mascot()->isVisibleTo(toast.window()));
    EXPECT_EQ(toast.window()->mascot()->geometry(), QRect(47, 29, 20, 20));
    EXPECT_EQ(toast.window()->mascot()->ink(), QColor(Qt::white));
    auto unknown = copied();
    unknown.symbol = QStringLiteral("no.such.symbol");
    toast.show(unknown);
    EXPECT_TRUE(toast.window()->leading.isNull());
    // Long titles are cut at the tail; the picture still draws.
    auto longTitle = copied();
    longTitle.title = QStringLiteral("A very long title ").repeated(30);
    longTitle.subtitle = QStringLiteral("مرحبا بالعالم");
    toast.show(longTitle);
    EXPECT_FALSE(toast.window()->grab().isNull());
}

// A thumbnail still being made keeps its place; it fills the place when it comes, unless a newer notice has
// taken the toast by then, and a picture that could not be made gives the room back to the texts.
TEST_F(Toast, AThumbnailMadeElsewhereJoinsItsOwnNoticeOnly)
{
    m_desktop.setReduceMotion(true);
    ToastController toast;
    ToastWindow* w = toast.window();
    toast.show(copied(), 1.5);
    const qreal wide = w->titleFrame().width();

    QPromise<QImage> first;
    first.start();
    toast.show(copied(), first.future(), 1.5);
    EXPECT_TRUE(w->thumbnailPending);
    EXPECT_TRUE(w->thumbnail.isNull());
    EXPECT_DOUBLE_EQ(w->titleFrame().width(), wide - 50) << "the place is kept from the start";
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    first.addResult(picture);
    first.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->thumbnail.isNull(); }, 5000));
    EXPECT_FALSE(w->thumbnailPending);
    EXPECT_DOUBLE_EQ(w->titleFrame().width(), wide - 50);

    // A later notice replaces this one before its picture comes: the late picture is dropped.
    QPromise<QImage> late;
    late.start();
    toast.show(copied(), late.future(), 1.5);
    auto next = copied();
    next.title = QStringLiteral("Copied from Terminal");
    toast.show(next, 1.5);
    late.addResult(picture);
    late.finish();
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->thumbnail.isNull());
    EXPECT_EQ(w->title, QStringLiteral("Copied from Terminal"));
    EXPECT_DOUBLE_EQ(w->titleFrame().width(), wide);

    // No picture could be made: the texts get the room back.
    QPromise<QImage> none;
    none.start();
    toast.show(copied(), none.future(), 1.5);
    none.addResult(QImage());
    none.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->thumbnailPending; }, 5000));
    EXPECT_DOUBLE_EQ(w->titleFrame().width(), wide);
}

// The notice's texts and pictures are drawn once per notice; the frames of its animations only place them.
TEST_F(Toast, TheContentIsDrawnOncePerNotice)
{
    m_desktop.setReduceMotion(true);
    ToastController toast;
    ToastWindow* w = toast.window();
    auto withThumbnail = copied();
    withThumbnail.thumbnail = QImage(120, 90, QImage::Format_RGB32);
    withThumbnail.thumbnail.fill(Qt::blue);
    toast.show(withThumbnail, 1.5);
    const int before = w->contentPictureBuilds();
    for (const qreal morph : { 0.5, 0.8, 1.0 }) {
        w->setMorph(morph);
        w->setContentOpacity(morph);
        EXPECT_FALSE(w->grab().isNull());
    }
    EXPECT_LE(w->contentPictureBuilds(), before + 1);
    // The thumbnail is drawn at the size it is shown, smoothly, inside its rounded frame.
    const QImage shot = w->grab().toImage();
    const QPointF centre = w->thumbnailFrame().center() * shot.devicePixelRatio();
    EXPECT_EQ(shot.pixelColor(centre.toPoint()), QColor(Qt::blue));

    auto other = copied();
    other.title = QStringLiteral("Copied from Terminal");
    toast.show(other, 1.5);
    w->grab();
    w->grab();
    EXPECT_EQ(w->contentPictureBuilds(), before + 2) << "a new notice draws its content once";
}
