/*
 * Checks how a shortcut is shown, recorded and stored in the onboarding step, and how the tray's
 * edge is chosen there. The keycap tests move a manual clock to absolute moments and read which
 * cap is down, waiting in real time only for the spring that draws it. The recording tests send
 * keys through the window and follow the result from the visual into the preferences, the settings
 * store and a callback that stands for the desktop's hot key registration. The tile tests change
 * the edge both from the tiles and from the preferences, since each side has to follow the other.
 */
#include "app/prefs/Preferences.h"
#include "app/prefs/ShortcutAction.h"
#include "app/prefs/ShortcutPreferences.h"
#include "onboarding/OnboardingEdgeTile.h"
#include "onboarding/OnboardingKeycaps.h"
#include "onboarding/OnboardingShortcutVisual.h"
#include "onboarding/QuietButton.h"
#include "support/FakeAccessibility.h"
#include "support/FakeScheduler.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/ThemeFixture.h"
#include "theme/ChoiceAccessible.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace velmo::test {
namespace {

    using std::chrono::milliseconds;

    KeyShortcut onboardingShortcutOf(quint16 keyCode, quint64 modifiers, const char* key)
    {
        return KeyShortcut { keyCode, modifiers, QString::fromLatin1(key) };
    }

    class OnboardingKeycapsFixture : public ThemeFixture {
    protected:
        // The cap drawn down at each moment the test looks.
        int pressedAt(OnboardingKeycaps& caps, int ms)
        {
            scheduler.advance(milliseconds(ms) - scheduler.now());
            return caps.pressed();
        }
        FakeScheduler scheduler;
    };

    TEST_F(OnboardingKeycapsFixture, CapsFollowTheModifiersInReadingOrderAtBothSizes)
    {
        struct Row {
            KeyShortcut shortcut;
            QStringList caps;
        };
        // The row with modifierMask fixes the whole order, Ctrl, Alt, Shift, Super and then the
        // key; the other rows show that an unset modifier leaves no gap.
        const Row rows[] = {
            { onboardingShortcutOf(49, KeyShortcut::option | KeyShortcut::shift, "Space"),
                { QStringLiteral("Alt"), QStringLiteral("Shift"), QStringLiteral("Space") } },
            { onboardingShortcutOf(40, KeyShortcut::modifierMask, "K"),
                { QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Shift"), QStringLiteral("Super"),
                    QStringLiteral("K") } },
            { onboardingShortcutOf(96, 0, "F5"), { QStringLiteral("F5") } },
            // Flags beyond the four (caps lock, function) draw no cap.
            { onboardingShortcutOf(96, 0x10000 | 0x800000, "F5"), { QStringLiteral("F5") } },
        };
        for (const Row& row : rows) {
            OnboardingKeycaps caps(scheduler, row.shortcut, OnboardingKeycaps::Size::large);
            EXPECT_EQ(caps.caps(), row.caps);
            EXPECT_EQ(caps.accessibleName(), QStringLiteral("Shortcut ") + row.shortcut.display());
        }
        OnboardingKeycaps large(scheduler, rows[0].shortcut, OnboardingKeycaps::Size::large);
        OnboardingKeycaps regular(
            scheduler, onboardingShortcutOf(40, KeyShortcut::option, "K"), OnboardingKeycaps::Size::regular);
        const QList<QRectF> l = large.capRects();
        ASSERT_EQ(l.size(), 3);
        EXPECT_EQ(l[0].height(), 52);
        EXPECT_GE(l[0].width(), 52);
        EXPECT_GT(l[2].width(), 52); // Space is wider
        // QRectF::right() is left plus width, without the off-by-one of QRect, so this difference
        // is exactly the gap.
        EXPECT_EQ(l[1].left() - l[0].right(), 8);
        EXPECT_EQ(large.sizeHint().height(), 55); // 3 of room for the resting shadow
        const QList<QRectF> r = regular.capRects();
        EXPECT_EQ(r[1], QRectF(r[0].right() + 4, 0, 26, 26)); // a one-letter cap is square
    }

    TEST_F(OnboardingKeycapsFixture, PressesPlayOnceOnTheClockAndRestartOnAChange)
    {
        CanvasWidget window;
        auto* caps = new OnboardingKeycaps(scheduler,
            onboardingShortcutOf(49, KeyShortcut::option | KeyShortcut::shift, "Space"), OnboardingKeycaps::Size::large,
            &window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The caps go down in turn at 450, 560 and 670, which is 110 ms apart, and the last one
        // comes up at 960. Each limit is tested from both sides where it matters, as with 449 and
        // 450.
        EXPECT_EQ(pressedAt(*caps, 449), -1);
        EXPECT_EQ(pressedAt(*caps, 450), 0);
        // The cap travels down on a spring rather than jumping there.
        EXPECT_LT(caps->depth(0), 0.5);
        // The manual clock stands still at 450 during this wait, so the cap stays pressed while
        // its spring runs in real time.
        QTRY_VERIFY(caps->depth(0) > 0.95);
        EXPECT_EQ(pressedAt(*caps, 559), 0);
        EXPECT_EQ(pressedAt(*caps, 560), 1);
        EXPECT_EQ(pressedAt(*caps, 670), 2);
        EXPECT_EQ(pressedAt(*caps, 959), 2);
        EXPECT_EQ(pressedAt(*caps, 960), -1);
        EXPECT_EQ(scheduler.pendingCount(), 0u); // it does not repeat by itself

        // A change mid-play: all caps up at once, then the new caps play from the start.
        caps->hide();
        // Showing again starts a new play with the clock at 960, so the moments below count from
        // there: 960 + 500 is 50 ms after the first cap went down.
        caps->show();
        EXPECT_EQ(pressedAt(*caps, 960 + 500), 0);
        // The change comes at 1460 and becomes the new zero, so the first new cap is due at 1460 +
        // 450 = 1910 and not at a moment of the old play.
        caps->setShortcut(onboardingShortcutOf(40, KeyShortcut::command | KeyShortcut::option, "K"));
        EXPECT_EQ(caps->pressed(), -1);
        EXPECT_EQ(pressedAt(*caps, 960 + 500 + 449), -1);
        EXPECT_EQ(pressedAt(*caps, 960 + 500 + 450), 0);
        // The command flag is drawn as "Ctrl" and the option flag as "Alt".
        EXPECT_EQ(caps->caps(), (QStringList { QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("K") }));

        // Hidden mid-play: nothing runs any more, and every cap is up at once.
        QTRY_VERIFY(caps->depth(0) > 0.95);
        caps->hide();
        EXPECT_EQ(caps->pressed(), -1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(caps->depth(i), 0.0) << i;
        EXPECT_EQ(scheduler.pendingCount(), 0u);
    }

    TEST_F(OnboardingKeycapsFixture, ReduceMotionKeepsEveryCapAtRest)
    {
        m_desktop.setReduceMotion(true);
        CanvasWidget window;
        auto* caps = new OnboardingKeycaps(scheduler,
            onboardingShortcutOf(49, KeyShortcut::option | KeyShortcut::shift, "Space"), OnboardingKeycaps::Size::large,
            &window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // These are the moments at which a normal play would change a cap, plus one well after its
        // end.
        for (int ms : { 450, 560, 670, 960, 2000 }) {
            EXPECT_EQ(pressedAt(*caps, ms), -1) << ms;
            EXPECT_EQ(caps->depth(0), 0.0) << ms;
        }
        EXPECT_EQ(scheduler.pendingCount(), 0u);
    }

    // Puts the shortcut visual in a real window over fake services, with registerGlobal replaced
    // by a recorder that a test can make refuse chosen combinations.
    class OnboardingShortcutFixture : public ThemeFixture {
    protected:
        void SetUp() override
        {
            ThemeFixture::SetUp();
            // Returning false is how the desktop's refusal is played. The combination is noted
            // before the check, so refused ones are in the list as well.
            shortcuts.registerGlobal = [this](const KeyShortcut& shortcut) {
                registered << shortcut.display();
                return !refused.contains(shortcut.display());
            };
            // The services are filled by position, so the order here must match the struct's; the
            // empty braces are services these tests do not supply.
            visual = new OnboardingShortcutVisual(OnboardingServices { defaults, scheduler, trust, shortcuts, prefs, {},
                                                      {}, {}, {}, {}, {}, {}, {}, {}, {}, {} },
                &window);
            window.resize(600, 320);
            visual->resize(588, 292);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            window.activateWindow();
        }
        void TearDown() override
        {
            // Ends a recording that a test left open while the callback's lists still exist: they
            // are declared after shortcuts and so are destroyed before it.
            shortcuts.cancelRecording();
            ThemeFixture::TearDown();
        }
        // Keys go to the window rather than to a chosen widget, so the window's own focus and key
        // handling decides who gets them.
        void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        {
            QTest::keyClick(window.windowHandle(), key, modifiers);
        }

        // Declared first because shortcuts and prefs are built on it, and must stay so.
        FakeSettingsStore defaults;
        FakeScheduler scheduler;
        FakeAccessibility trust;
        ShortcutPreferences shortcuts { defaults };
        FakeSoundPlayer sounds;
        Preferences prefs { defaults, sounds };
        QStringList registered;
        QStringList refused;
        CanvasWidget window;
        OnboardingShortcutVisual* visual = nullptr;
    };

    TEST_F(OnboardingShortcutFixture, RecordingRefusesAPlainLetterThenStoresCtrlAltK)
    {
        EXPECT_EQ(visual->keycaps()->caps(),
            (QStringList { QStringLiteral("Alt"), QStringLiteral("Shift"), QStringLiteral("Space") }));
        visual->recordButton()->click();
        ASSERT_TRUE(visual->recording());
        EXPECT_TRUE(visual->prompt()->isVisible());
        EXPECT_FALSE(visual->keycaps()->isVisible());
        EXPECT_EQ(visual->recordButton()->text(), QStringLiteral("Cancel"));

        // A letter without a modifier is turned down, but the recording stays open for another
        // try.
        typeKey(Qt::Key_K);
        EXPECT_TRUE(visual->recording());
        EXPECT_TRUE(visual->errorLine()->isVisible());
        EXPECT_EQ(visual->errorLine()->text(), shortcuts.error());
        // Without this the comparison above would also pass with two empty texts.
        EXPECT_FALSE(shortcuts.error().isEmpty());

        typeKey(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_FALSE(visual->recording());
        EXPECT_FALSE(visual->errorLine()->isVisible());
        EXPECT_TRUE(visual->keycaps()->isVisible());
        EXPECT_EQ(visual->keycaps()->caps(),
            (QStringList { QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("K") }));
        // An accepted combination has to arrive in three places: the binding in memory, the
        // settings store and the registration.
        EXPECT_EQ(shortcuts[ShortcutAction::open].display(), QStringLiteral("Ctrl+Alt+K"));
        EXPECT_TRUE(defaults.contains(ShortcutPreferences::storageKey));
        EXPECT_EQ(registered.last(), QStringLiteral("Ctrl+Alt+K"));
    }

    TEST_F(OnboardingShortcutFixture, ACombinationTheDesktopRefusesKeepsTheOldHotKey)
    {
        // Must be filled before the key is typed, since the callback looks it up at that moment.
        refused << QStringLiteral("Ctrl+Alt+J");
        visual->recordButton()->click();
        typeKey(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_TRUE(visual->recording());
        EXPECT_TRUE(visual->errorLine()->text().contains(QStringLiteral("Ctrl+Alt+J")))
            << visual->errorLine()->text().toStdString();
        // Escape ends the recording: the old binding is taken again and shown.
        typeKey(Qt::Key_Escape);
        EXPECT_FALSE(visual->recording());
        EXPECT_EQ(shortcuts[ShortcutAction::open].display(), QStringLiteral("Alt+Shift+Space"));
        // Ctrl+Alt+J was added to the list when it was refused, so finding the old combination
        // last proves that it was registered anew.
        EXPECT_EQ(registered.last(), QStringLiteral("Alt+Shift+Space"));
        EXPECT_EQ(visual->keycaps()->caps().last(), QStringLiteral("Space"));
    }

    TEST_F(OnboardingShortcutFixture, EdgeTilesWriteTheShelfEdgeAtOnce)
    {
        const QList<OnboardingEdgeTile*>& tiles = visual->tiles();
        ASSERT_EQ(tiles.size(), 4);
        QStringList names;
        for (OnboardingEdgeTile* tile : tiles)
            names << tile->accessibleName();
        // This order, bottom, top, left, right, is what the tile indices below rely on: 0 is the
        // default edge and 2 is left.
        EXPECT_EQ(names,
            (QStringList { QStringLiteral("Tray at the bottom"), QStringLiteral("Tray at the top"),
                QStringLiteral("Tray at the left"), QStringLiteral("Tray at the right") }));
        EXPECT_TRUE(tiles[0]->selected());
        tiles[2]->click();
        EXPECT_EQ(defaults.stringValue(QStringLiteral("shelfEdge")), QStringLiteral("left"));
        EXPECT_TRUE(tiles[2]->selected());
        EXPECT_FALSE(tiles[0]->selected());
        // The bars hug their edges, 6 in from the miniature's sides.
        EXPECT_EQ(tiles[0]->barRect().size(), QSizeF(80, 12));
        EXPECT_EQ(tiles[2]->barRect().size(), QSizeF(14, 48));
        // A change made elsewhere is followed.
        prefs.shelf().setShelfEdge(ShelfEdge::top);
        EXPECT_TRUE(tiles[1]->selected());
        EXPECT_FALSE(tiles[2]->selected());
    }

    // The tiles are one choice for the keyboard: Tab comes in on the chosen edge only, the arrows move among the
    // tiles without choosing, Space chooses.
    TEST_F(OnboardingShortcutFixture, EdgeTilesTakeTheKeyboardOnTheChosenEdge)
    {
        const QList<OnboardingEdgeTile*>& tiles = visual->tiles();
        ASSERT_EQ(tiles.size(), 4);
        const auto tabStops = [&] {
            QList<int> stops;
            // The focus policy is a set of flags, so the Tab bit is tested alone: StrongFocus
            // counts as a stop, ClickFocus does not.
            for (int i = 0; i < tiles.size(); ++i)
                if (tiles[i]->focusPolicy() & Qt::TabFocus)
                    stops.append(i);
            return stops;
        };
        EXPECT_EQ(tabStops(), QList<int> { 0 });
        prefs.shelf().setShelfEdge(ShelfEdge::left);
        EXPECT_EQ(tabStops(), QList<int> { 2 }) << "a change made elsewhere moves the stop";

        tiles[2]->setFocus(Qt::TabFocusReason);
        // Right goes to the next tile in list order, from left at 2 to right at 3. The edge stays
        // as it was until Space is pressed.
        QTest::keyClick(tiles[2], Qt::Key_Right);
        EXPECT_TRUE(tiles[3]->hasFocus());
        EXPECT_EQ(prefs.shelf().shelfEdge(), ShelfEdge::left) << "an arrow moves the keyboard, it does not choose";
        QTest::keyClick(tiles[3], Qt::Key_Space);
        EXPECT_EQ(prefs.shelf().shelfEdge(), ShelfEdge::right);
        EXPECT_EQ(tabStops(), QList<int> { 3 });
        EXPECT_TRUE(ChoiceAccessible::isChosen(tiles[3]));
        EXPECT_FALSE(ChoiceAccessible::isChosen(tiles[2]));
    }

} // namespace
} // namespace velmo::test
