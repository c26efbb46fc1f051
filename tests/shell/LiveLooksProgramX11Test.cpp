// The built program follows the desktop's accessibility choices while it runs: a stand-in desktop portal on the
// test's session bus turns Increase Contrast and Reduce Motion on after the start, and the next drawing and the
// next motion of the shelf follow, in the dark and night looks; a portal that sends changes a thousand times a
// second leaves the program answering its hot key.
#include "support/FakeSettingsPortal.h"
#include "support/ProgramTest.h"
#include "support/ShotChecks.h"
#include "theme/Colors.h"

#include <QDBusConnection>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace velmo::test {
namespace {

    const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
    const QString kInterface = QStringLiteral("org.gnome.desktop.interface");

    class LiveLooksProgramX11Test : public ProgramTest {
    protected:
        LiveLooksProgramX11Test()
            : ProgramTest(WindowManager::openbox)
        {
        }
        void SetUp() override
        {
            ProgramTest::SetUp();
            if (IsSkipped() || HasFatalFailure())
                return;
            ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
            ASSERT_TRUE(portal.publish()) << "the portal's name is taken on the test's bus";
            program.usualSettings();
        }
        void launch(const QString& look)
        {
            program.keepLook(look);
            ASSERT_TRUE(program.launch(ProgramLaunch()
                                           .with({ QStringLiteral("--login") })
                                           .logging(QStringLiteral("app.velmo.shelf.motion.debug"))
                                           .logging(QStringLiteral("app.velmo.platform.appearance.debug"))));
        }
        void hideShelf()
        {
            ASSERT_TRUE(program.key(QStringLiteral("Escape")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return program.shelfWindow().isEmpty(); }, 10000)) << program.logText();
        }
        // The shelf shown by the hot key, once it stands still.
        QImage shownShelf()
        {
            EXPECT_TRUE(program.showShelf());
            const QRect frame = program.frame(program.shelfWindow());
            EXPECT_TRUE(program.waitForStillScreen(frame));
            return program.screen(frame);
        }
        // Whether a compositing manager owns the screen of the program's X server.
        bool compositing()
        {
            xcb_connection_t* conn = xcb_connect(program.x().display().constData(), nullptr);
            if (xcb_connection_has_error(conn)) {
                xcb_disconnect(conn);
                return false;
            }
            xcb_intern_atom_reply_t* atom
                = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, 13, "_NET_WM_CM_S0"), nullptr);
            xcb_get_selection_owner_reply_t* owner = atom
                ? xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, atom->atom), nullptr)
                : nullptr;
            const bool owned = owner && owner->owner != XCB_NONE;
            free(owner);
            free(atom);
            xcb_disconnect(conn);
            return owned;
        }

        // The program's icon in a tray along the top of the screen, as a desktop panel gives one; empty when it
        // never docks.
        QRect trayIcon()
        {
            QRect icon;
            const bool docked = QTest::qWaitFor(
                [&] {
                    const QString tray = program
                                             .xdotoolOutput({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--class"), QStringLiteral("trayer") })
                                             .section(QLatin1Char('\n'), 0, 0);
                    icon = tray.isEmpty() ? QRect() : program.frame(tray);
                    return icon.width() >= 16;
                },
                15000);
            return docked ? icon : QRect();
        }

        FakeSettingsPortal portal;
    };

    // Increase Contrast turned on while the program runs: where the shelf drew tertiary text (the cards' times)
    // in the look's own tertiary colour, the next drawing has the stronger one, at 4.5:1 or more on the card.
    TEST_F(LiveLooksProgramX11Test, IncreaseContrastTurnedOnWhileRunningStrengthensTheNextDrawnTertiaryText)
    {
        // Without motion nothing on the shelf moves between its pictures (the focused card's light rests).
        portal.set(kInterface, QStringLiteral("enable-animations"), false);
        for (const bool night : { false, true }) {
            SCOPED_TRACE(night ? "night" : "dark");
            portal.set(kAppearance, QStringLiteral("contrast"), 0u);
            ASSERT_NO_FATAL_FAILURE(launch(night ? QStringLiteral("night") : QStringLiteral("dark")));
            if (!night) {
                for (const char* text : { "Contrast first", "Contrast second", "Contrast third" })
                    ASSERT_TRUE(program.copyAndWait(QString::fromLatin1(text)));
            }
            // Once seen, the cards are no longer new: their times are drawn in the tertiary colour.
            shownShelf();
            ASSERT_NO_FATAL_FAILURE(hideShelf());
            const QImage before = shownShelf();
            program.grabScreen(QStringLiteral("live-looks/contrast-%1-before.png").arg(night ? "night" : "dark"));
            ASSERT_NO_FATAL_FAILURE(hideShelf());

            portal.change(kAppearance, QStringLiteral("contrast"), 1u);
            ASSERT_TRUE(program.waitForLog(QStringLiteral("desktop setting org.freedesktop.appearance contrast 1")));
            const QImage after = shownShelf();
            program.grabScreen(QStringLiteral("live-looks/contrast-%1-after.png").arg(night ? "night" : "dark"));
            ASSERT_EQ(before.size(), after.size());

            const QColor plain = Colors::velmoTertiary().resolve(night, true);
            const QColor strong = Colors::velmoTertiary().resolve(night, true, true);
            const QColor card = Colors::velmoCard().resolve(night, true);
            ASSERT_LT(contrastRatio(plain, card), 4.5);
            int tertiary = 0, strengthened = 0;
            double weakest = 21;
            for (int y = 0; y < before.height(); ++y) {
                for (int x = 0; x < before.width(); ++x) {
                    if (!ProgramUnderTest::near(before.pixel(x, y), plain, 2))
                        continue;
                    ++tertiary;
                    if (ProgramUnderTest::near(after.pixel(x, y), strong, 6)) {
                        ++strengthened;
                        weakest = std::min(weakest, contrastRatio(after.pixelColor(x, y), card));
                    }
                }
            }
            ASSERT_GE(tertiary, 20) << "no tertiary text drawn on the shelf";
            EXPECT_GE(strengthened, tertiary * 3 / 4)
                << tertiary << " tertiary pixels, " << strengthened << " drawn stronger after the change";
            EXPECT_GE(weakest, 4.5);
            ASSERT_TRUE(program.quit());
        }
    }

    // Reduce Motion turned on while the program runs: under a compositing manager the shelf slid in before the
    // change, and its next show is simply there.
    TEST_F(LiveLooksProgramX11Test, ReduceMotionTurnedOnWhileRunningStopsTheNextSlide)
    {
        VELMO_REQUIRE_TOOL(ProgramUnderTest::installed(QStringLiteral("picom")), "picom");
        ASSERT_TRUE(program.startHelper(QStringLiteral("picom"),
            { QStringLiteral("--backend"), QStringLiteral("xrender"), QStringLiteral("--no-fading-openclose") }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return compositing(); }, 10000)) << "picom never composited";
        portal.set(kInterface, QStringLiteral("enable-animations"), true);
        ASSERT_NO_FATAL_FAILURE(launch(QStringLiteral("dark")));

        ASSERT_TRUE(program.showShelf());
        EXPECT_EQ(program.logCount(QStringLiteral("shelf shows sliding in")), 1) << program.logText();
        ASSERT_NO_FATAL_FAILURE(hideShelf());

        portal.change(kInterface, QStringLiteral("enable-animations"), false);
        ASSERT_TRUE(
            program.waitForLog(QStringLiteral("desktop setting org.gnome.desktop.interface enable-animations false")));
        ASSERT_TRUE(program.showShelf());
        EXPECT_EQ(program.logCount(QStringLiteral("shelf shows in place")), 1) << program.logText();
        EXPECT_EQ(program.logCount(QStringLiteral("shelf shows sliding in")), 1);
    }

    // A thousand changes of contrast and motion in a burst: the program keeps answering its hot key, ends on the
    // last values (motion off) and does not crash.
    TEST_F(LiveLooksProgramX11Test, AStormOfChangesLeavesTheProgramAnswering)
    {
        VELMO_REQUIRE_TOOL(ProgramUnderTest::installed(QStringLiteral("picom")), "picom");
        ASSERT_TRUE(program.startHelper(QStringLiteral("picom"),
            { QStringLiteral("--backend"), QStringLiteral("xrender"), QStringLiteral("--no-fading-openclose") }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return compositing(); }, 10000)) << "picom never composited";
        portal.set(kInterface, QStringLiteral("enable-animations"), true);
        ASSERT_NO_FATAL_FAILURE(launch(QStringLiteral("night")));
        ASSERT_TRUE(program.copyAndWait(QStringLiteral("Through the storm")));
        for (int i = 0; i < 1000; ++i) {
            portal.change(kAppearance, QStringLiteral("contrast"), uint(i % 2));
            portal.change(kInterface, QStringLiteral("enable-animations"), i % 2 == 0);
        }
        // The storm's end, marked by a change of another setting.
        portal.change(kAppearance, QStringLiteral("color-scheme"), 1u);
        ASSERT_TRUE(program.waitForLog(QStringLiteral("desktop setting org.freedesktop.appearance color-scheme 1")));
        ASSERT_TRUE(program.showShelf());
        EXPECT_EQ(program.logCount(QStringLiteral("shelf shows in place")), 1) << program.logText();
        ASSERT_NO_FATAL_FAILURE(hideShelf());
        EXPECT_TRUE(program.quit());
    }

    // The tray's menu is drawn in the chosen look: light on Light (and on System while the desktop prefers
    // light), dark on Dark and Night (and on System while the desktop prefers dark), and on System it follows the
    // desktop's scheme changed while the program runs.
    TEST_F(LiveLooksProgramX11Test, TheTrayMenuFollowsTheChosenLook)
    {
        VELMO_REQUIRE_TOOL(ProgramUnderTest::installed(QStringLiteral("trayer")), "trayer");
        ASSERT_TRUE(program.startHelper(QStringLiteral("trayer"),
            { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                QStringLiteral("24"), QStringLiteral("--SetDockType"), QStringLiteral("true") }));
        const struct {
            const char* look;
            uint desktopScheme; // the portal's colour scheme: 1 dark, 2 light
            bool dark;
            uint laterScheme; // the scheme the desktop changes to while the program runs; 0 for none
            bool darkLater;
        } cases[] = { { "light", 1, false, 0, false }, { "dark", 2, true, 0, true }, { "night", 2, true, 0, true },
            { "system", 2, false, 0, false }, { "system", 1, true, 2, false }, { "light", 2, false, 1, false } };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.look) + (c.desktopScheme == 1 ? ", desktop dark" : ", desktop light"));
            portal.set(kAppearance, QStringLiteral("color-scheme"), c.desktopScheme);
            ASSERT_NO_FATAL_FAILURE(launch(QString::fromLatin1(c.look)));
            const QRect icon = trayIcon();
            ASSERT_FALSE(icon.isEmpty()) << "the icon never docked\n" << program.logText();
            // A click on the icon opens the menu, or closes it when it is open.
            const auto clickIcon = [&] {
                return program.xdotool({ QStringLiteral("mousemove"), QString::number(icon.center().x()),
                    QString::number(icon.center().y()), QStringLiteral("click"), QStringLiteral("1") });
            };
            const auto menuColour = [&](const QString& name) {
                const int menus = program.logCount(QStringLiteral("menu shown:"));
                EXPECT_TRUE(clickIcon());
                EXPECT_TRUE(
                    QTest::qWaitFor([&] { return program.logCount(QStringLiteral("menu shown:")) > menus; }, 10000))
                    << program.logText();
                EXPECT_TRUE(program.waitForStillScreen());
                const QImage shot = program.grabScreen(QStringLiteral("live-looks/tray-menu-%1.png").arg(name));
                // Below the tray, where the menu opens under its icon.
                return commonestColour(shot, QRectF(icon.center().x() - 120, icon.bottom() + 12, 160, 120));
            };
            const QString name = QString::fromLatin1(c.look)
                + (c.desktopScheme == 1 ? QStringLiteral("-desktop-dark") : QStringLiteral("-desktop-light"));
            const QColor menu = menuColour(name);
            if (c.dark)
                EXPECT_LT(menu.lightnessF(), 0.3) << menu.name().toStdString();
            else
                EXPECT_GT(menu.lightnessF(), 0.85) << menu.name().toStdString();
            if (c.laterScheme != 0) {
                ASSERT_TRUE(clickIcon());
                ASSERT_TRUE(program.waitForStillScreen());
                portal.change(kAppearance, QStringLiteral("color-scheme"), c.laterScheme);
                ASSERT_TRUE(program.waitForLog(
                    QStringLiteral("desktop setting org.freedesktop.appearance color-scheme %1").arg(c.laterScheme)));
                const QColor later = menuColour(
                    name + (c.laterScheme == 1 ? QStringLiteral("-then-dark") : QStringLiteral("-then-light")));
                if (c.darkLater)
                    EXPECT_LT(later.lightnessF(), 0.3) << later.name().toStdString();
                else
                    EXPECT_GT(later.lightnessF(), 0.85) << later.name().toStdString();
            }
            ASSERT_TRUE(program.quit());
        }
    }

} // namespace
} // namespace velmo::test
