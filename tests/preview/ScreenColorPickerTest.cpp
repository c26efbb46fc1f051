#include "preview/ScreenColorPicker.h"
#include "preview/PixelPicker.h"
#include "preview/ScreenOverlay.h"
#include "support/FakePickerGrab.h"
#include "support/FakeScheduler.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    using std::chrono::milliseconds;

    QImage screenFlat(QSize size, QRgb rgb)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(rgb);
        return image;
    }

    // The picker on fake grabs and frozen screens made by the test; the log says in which order the owner
    // heard what.
    class ScreenColorPickerTest : public ::testing::Test {
    public:
        ScreenColorPickerTest()
        {
            picker.setFreeze([this] { return screens; });
            QCursor::setPos(-500, -500);
        }

        // Starts a pick whose answer the log hears as soon as it is given: the end, then the colour or the failure.
        void start()
        {
            picker.start().then(QtFuture::Launch::Sync, [this](const ScreenPicker::Outcome& outcome) {
                log.append(QStringLiteral("end"));
                if (outcome.colour)
                    log.append(QStringLiteral("pick %1").arg(*outcome.colour, 6, 16, QLatin1Char('0')));
                else if (outcome.failed)
                    log.append(QStringLiteral("failed"));
            });
        }
        // Runs the start: our windows hidden, the settle time, the capture, the overlays and the grab.
        void run() { scheduler.advance(ScreenColorPicker::settleTime + milliseconds(50)); }

        void key(int k)
        {
            QWindow* window = picker.overlays().value(0) ? picker.overlays().value(0)->windowHandle() : nullptr;
            ASSERT_TRUE(window);
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &press);
        }

        FakePickerGrab grab;
        FakeScheduler scheduler;
        ScreenColorPicker picker { grab, scheduler };
        std::optional<QList<ScreenColorPicker::Capture>> screens = QList<ScreenColorPicker::Capture> {
            { QRect(0, 0, 200, 100), 0, screenFlat({ 200, 100 }, qRgb(0x1A, 0x2B, 0x3C)) },
        };
        QStringList log;
    };

    TEST_F(ScreenColorPickerTest, ReturnTakesTheColourUnderTheLoupe)
    {
        QWidget own;
        own.resize(50, 50);
        own.show();
        start();
        EXPECT_TRUE(picker.isActive());
        run();
        ASSERT_EQ(picker.overlays().size(), 1);
        EXPECT_TRUE(own.isHidden()) << "our own windows are off the screen while it is read";
        EXPECT_EQ(grab.overlays.size(), 1);
        EXPECT_TRUE(grab.held);
        ScreenOverlay* overlay = picker.overlays().first();
        EXPECT_EQ(grab.grabbedWindow, overlay->winId());

        overlay->picker()->pointAt({ 30, 40 });
        picker.overlays().first()->picker()->pick();
        EXPECT_EQ(log, (QStringList { "end", "pick 1a2b3c" })) << "the end first, then the colour";
        EXPECT_FALSE(picker.isActive());
        EXPECT_FALSE(grab.held);
        EXPECT_EQ(grab.releases, 1);
        EXPECT_TRUE(picker.overlays().isEmpty());
        EXPECT_FALSE(own.isHidden()) << "our windows come back";
    }

    TEST_F(ScreenColorPickerTest, KeysAreSwallowedAndEscapeEndsWithoutColour)
    {
        start();
        run();
        ASSERT_EQ(picker.overlays().size(), 1);
        key(Qt::Key_A);
        key(Qt::Key_Return); // the mouse is over no screen: nothing to take
        EXPECT_TRUE(picker.isActive());
        EXPECT_TRUE(log.isEmpty());
        key(Qt::Key_Escape);
        EXPECT_EQ(log, QStringList { "end" });
        EXPECT_FALSE(grab.held);
        EXPECT_EQ(grab.releases, 1);
        picker.finish(0x123456);
        EXPECT_EQ(log, QStringList { "end" }) << "a pick ends once";
    }

    TEST_F(ScreenColorPickerTest, SecondStartFailsAtOnce)
    {
        start();
        const QFuture<ScreenPicker::Outcome> second = picker.start();
        ASSERT_TRUE(second.isFinished());
        EXPECT_TRUE(second.result().failed);
        EXPECT_FALSE(second.result().colour);
        EXPECT_TRUE(log.isEmpty());
        EXPECT_TRUE(picker.isActive());
        run();
        EXPECT_EQ(picker.overlays().size(), 1) << "the running pick goes on";
        picker.finish(std::nullopt);
        EXPECT_EQ(log, QStringList { "end" });
    }

    TEST_F(ScreenColorPickerTest, FailuresEndThePickAndGiveTheInputBack)
    {
        struct Case {
            const char* name;
            std::function<void(ScreenColorPickerTest&)> arrange;
        };
        const QList<Case> cases {
            { "no X server (Wayland without XWayland)", [](ScreenColorPickerTest& t) { t.grab.present = false; } },
            { "a screen that cannot be read", [](ScreenColorPickerTest& t) { t.screens.reset(); } },
            { "no screens", [](ScreenColorPickerTest& t) { t.screens = QList<ScreenColorPicker::Capture> {}; } },
            { "a zero-size image",
                [](ScreenColorPickerTest& t) {
                    t.screens->append({ QRect(200, 0, 100, 100), 0, QImage(0, 0, QImage::Format_RGB32) });
                } },
            { "another client holds the keyboard", [](ScreenColorPickerTest& t) { t.grab.refuse = true; } },
            { "an overlay never mapped", [](ScreenColorPickerTest& t) { t.grab.notViewableFor = 1000; } },
        };
        for (const Case& c : cases) {
            FakePickerGrab freshGrab;
            grab = freshGrab;
            screens = QList<ScreenColorPicker::Capture> {
                { QRect(0, 0, 200, 100), 0, screenFlat({ 200, 100 }, qRgb(1, 2, 3)) },
            };
            log.clear();
            c.arrange(*this);
            start();
            scheduler.advance(milliseconds(2000));
            EXPECT_EQ(log, (QStringList { "end", "failed" })) << c.name;
            EXPECT_FALSE(picker.isActive()) << c.name;
            EXPECT_FALSE(grab.held) << c.name;
            EXPECT_TRUE(picker.overlays().isEmpty()) << c.name;
        }
        // An overlay mapped late is grabbed once it is.
        grab = FakePickerGrab();
        grab.notViewableFor = 3;
        log.clear();
        start();
        scheduler.advance(milliseconds(1000));
        EXPECT_TRUE(grab.held);
        EXPECT_EQ(grab.attempts, 4);
        picker.finish(std::nullopt);
    }

    TEST_F(ScreenColorPickerTest, ScreensOfDifferentScalesPickDevicePixels)
    {
        // A screen at scale 1 and, right of it, one at scale 2 whose image has twice its size in pixels; the
        // right half of each device pixel row of the second is green.
        QImage doubled = screenFlat({ 400, 200 }, qRgb(255, 0, 0));
        for (int y = 0; y < 200; ++y)
            doubled.setPixel(301, y, qRgb(0, 255, 0));
        screens = QList<ScreenColorPicker::Capture> {
            { QRect(0, 0, 200, 100), 0, screenFlat({ 200, 100 }, qRgb(0, 0, 255)) },
            { QRect(200, 0, 200, 100), 24, doubled },
        };
        start();
        run();
        ASSERT_EQ(picker.overlays().size(), 2);
        ScreenOverlay* second = picker.overlays().at(1);
        EXPECT_EQ(picker.overlayAt({ 250, 50 }), second);
        EXPECT_EQ(picker.overlayAt({ 50, 50 }), picker.overlays().at(0));
        EXPECT_EQ(picker.overlayAt({ 500, 50 }), nullptr) << "a point outside every screen";
        EXPECT_EQ(second->pill()->y(), 24 + 16) << "the pill sits under the top panel";
        EXPECT_EQ(picker.overlays().at(0)->pill()->y(), 16);

        // Point 150.5 of the second screen is its device pixel 301.
        second->picker()->pointAt({ 150.6, 50 });
        EXPECT_EQ(second->picker()->pixel(), QPoint(301, 100));
        second->picker()->pick();
        EXPECT_EQ(log, (QStringList { "end", "pick 00ff00" }));
    }

    // The instruction pill keeps all of its text on any width: one line where it fits, else broken after its
    // separators, each line inside the pill and the pill inside the screen with its 16-point margins.
    TEST(ScreenOverlayPillTest, ThePillShowsAllOfItsTextOnANarrowScreen)
    {
        const struct {
            const char* name;
            int width;
            bool oneLine;
        } cases[] = { { "wide screen", 1280, true }, { "640 points", 640, false }, { "400 points", 400, false } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ScreenOverlay overlay(QRect(0, 0, c.width, 360), 0, screenFlat({ c.width, 360 }, qRgb(200, 200, 200)));
            const QRect pill = overlay.pill()->geometry();
            EXPECT_GE(pill.left(), 16);
            EXPECT_LE(pill.right(), c.width - 16);
            const QStringList lines = ScreenOverlay::hintLines(overlay.pill()->font(), c.width - 64);
            EXPECT_EQ(lines.size() == 1, c.oneLine) << lines.join(QLatin1Char('|')).toStdString();
            const QFontMetricsF metrics(overlay.pill()->font());
            for (const QString& line : lines)
                EXPECT_LE(metrics.horizontalAdvance(line), pill.width() - 32) << line.toStdString();
            EXPECT_GE(pill.height(), int(metrics.lineSpacing() * lines.size()));
            // Nothing is cut: the lines, joined again, are the whole hint.
            EXPECT_EQ(lines.join(QLatin1Char(' ')), ScreenOverlay::hint());
        }
    }

} // namespace
} // namespace velmo::test
