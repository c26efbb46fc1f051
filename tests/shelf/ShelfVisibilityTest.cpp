// The open-and-close cycle on the fake clock, against a host that only records: waiting for the first
// page, the hot key at every stage, the fades, "lastSeenCopy", the focus hand-back, the entry of the
// cards and the permission button's re-check.
#include "shelf/window/ShelfVisibility.h"
#include "FakeVisibilityHost.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeScheduler.h"
#include "support/FakeSettingsStore.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmo {
namespace {

    using test::FakeVisibilityHost;

    const RunningApplication editor { QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 4242 };
    constexpr FrontApplication::WindowId editorWindow = 0x1a00007;
    constexpr qint64 ownPid = 77;
    const QDateTime wallClock = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

    class ShelfVisibilityTest : public ::testing::Test {
    protected:
        ShelfVisibilityTest()
        {
            front.front = editor;
            front.active = editorWindow;
            rebuild();
        }
        void rebuild()
        {
            cycle.reset();
            cycle = std::make_unique<ShelfVisibility>(ShelfVisibility::Services { host, front, defaults, clock,
                [] { return wallClock; }, [this] { return reduceMotion; }, [this] { return compositing; }, ownPid });
        }
        // Shows and presents through the first page; the slide is left running.
        void open()
        {
            cycle->show(true);
            host.completeLoad(int(host.loads.size()) - 1);
            ASSERT_TRUE(host.visible);
        }
        // Finishes a running slide as the window would.
        void settle()
        {
            clock.advance(1s);
            host.finishAnimation();
        }
        std::optional<double> lastSeen() const { return defaults.numberValue(ShelfVisibility::lastSeenKey); }

        FakeVisibilityHost host;
        test::FakeFrontApplication front;
        test::FakeSettingsStore defaults;
        test::FakeScheduler clock;
        bool reduceMotion = false;
        bool compositing = true;
        std::unique_ptr<ShelfVisibility> cycle;
    };

    TEST_F(ShelfVisibilityTest, OpeningWaitsForTheFirstPageThenSlidesIn)
    {
        defaults.setValue(ShelfVisibility::lastSeenKey, 1'700'000'000.5);
        cycle->show(true);

        EXPECT_FALSE(host.visible);
        ASSERT_TRUE(cycle->pendingPresent().has_value());
        EXPECT_EQ(cycle->pendingPresent()->token, cycle->transition());
        EXPECT_EQ(host.log, (QStringList { "clearSelection", "applyDefaultList", "placeWindow", "loadFirstPage" }));
        EXPECT_EQ(host.frame, host.screenPlacement->frame);
        EXPECT_EQ(host.freshCutoff, QDateTime::fromMSecsSinceEpoch(1'700'000'000'500, Qt::UTC));
        EXPECT_EQ(host.pasteTarget, editor);
        EXPECT_EQ(cycle->previousWindow(), editorWindow);

        host.log.clear();
        host.completeLoad();
        EXPECT_EQ(host.log.mid(0, 2), (QStringList { "renderFirstPage", "orderFront" }));
        EXPECT_TRUE(host.log.contains("animateWindow"));
        // It maps transparent and 28 points below its place, then slides up while fading in.
        EXPECT_EQ(host.frame, host.screenPlacement->frame.translated(0, 28));
        EXPECT_EQ(host.opacity, 0);
        ASSERT_TRUE(host.running.has_value());
        EXPECT_EQ(host.running->frame, host.screenPlacement->frame);
        EXPECT_EQ(host.running->opacity, 1);
        EXPECT_DOUBLE_EQ(host.running->seconds, 0.36);
        // Our window is asked for as a task bar would ask.
        EXPECT_EQ(front.activationRequests.last(), host.id);
        EXPECT_FALSE(cycle->pendingPresent().has_value());

        host.log.clear();
        clock.advance(1s); // the fallback finds nothing to present
        EXPECT_FALSE(host.log.contains("orderFront"));
    }

    TEST_F(ShelfVisibilityTest, ASilentLoadStillOpensAfterAQuarterSecond)
    {
        cycle->show(true);
        clock.advance(249ms);
        EXPECT_FALSE(host.visible);
        clock.advance(1ms);
        EXPECT_TRUE(host.visible);
        host.log.clear();
        host.completeLoad(); // the late answer changes nothing
        EXPECT_TRUE(host.log.isEmpty());
    }

    // A refresh of an older show that answers late never opens a newer show before its own list is there.
    TEST_F(ShelfVisibilityTest, AnOlderShowsAnswerDoesNotPresentANewerShow)
    {
        cycle->show(true);
        cycle->show(true);
        ASSERT_EQ(host.loads.size(), 2);
        host.completeLoad(0);
        EXPECT_FALSE(host.visible);
        host.completeLoad(1);
        EXPECT_TRUE(host.visible);
    }

    TEST_F(ShelfVisibilityTest, TheHotKeyWhileWaitingCancelsTheOpening)
    {
        cycle->show(true);
        const quint64 token = cycle->transition();
        cycle->toggle(true);
        EXPECT_EQ(cycle->transition(), token + 1);
        EXPECT_FALSE(cycle->pendingPresent().has_value());
        host.completeLoad();
        clock.advance(1s);
        EXPECT_FALSE(host.visible);
        EXPECT_FALSE(host.log.contains("orderFront"));
        EXPECT_FALSE(lastSeen().has_value());
    }

    TEST_F(ShelfVisibilityTest, TheHotKeyDuringTheFadeBringsTheShelfBack)
    {
        open();
        settle();
        cycle->toggle(true);
        ASSERT_TRUE(cycle->isDismissing());
        ASSERT_TRUE(host.running.has_value());
        EXPECT_EQ(host.running->opacity, 0);
        EXPECT_EQ(host.running->frame, host.screenPlacement->frame.translated(0, 16));
        EXPECT_DOUBLE_EQ(host.running->seconds, 0.16);

        clock.advance(100ms);
        cycle->toggle(true); // visible but dismissing counts as hidden: it shows again
        EXPECT_FALSE(cycle->isDismissing());
        host.completeLoad(1);
        clock.advance(1s); // the fade's end is stale and leaves the window alone
        EXPECT_TRUE(host.visible);
        EXPECT_FALSE(host.log.contains("orderOut"));
        EXPECT_TRUE(cycle->isOpen());
    }

    // A show that interrupted a fade-out and is then cancelled must not leave a transparent window behind
    // that covers the screen's edge and takes its clicks.
    TEST_F(ShelfVisibilityTest, CancellingAShowThatInterruptedAFadeFinishesTheHide)
    {
        open();
        settle();
        cycle->toggle(true); // fading out
        clock.advance(80ms);
        cycle->toggle(true); // back: waiting for the list, the window still mapped
        ASSERT_TRUE(cycle->pendingPresent().has_value());
        cycle->toggle(true); // and cancelled again
        EXPECT_FALSE(host.visible);
        EXPECT_EQ(host.opacity, 1);
        EXPECT_FALSE(cycle->isDismissing());
        clock.advance(1s);
        host.completeLoad(1);
        EXPECT_FALSE(host.visible);
        cycle->toggle(true); // and the next hot key opens it normally
        host.completeLoad(2);
        EXPECT_TRUE(cycle->isOpen());
    }

    TEST_F(ShelfVisibilityTest, AHideWhileHiddenDropsAPendingShowAndWritesNothing)
    {
        cycle->hide(true);
        EXPECT_FALSE(lastSeen().has_value());
        EXPECT_TRUE(front.activationRequests.isEmpty());

        cycle->show(true);
        cycle->hide(false);
        EXPECT_FALSE(cycle->pendingPresent().has_value());
        host.completeLoad();
        clock.advance(1s);
        EXPECT_FALSE(host.visible);
        EXPECT_FALSE(lastSeen().has_value());
        EXPECT_TRUE(defaults.writes.isEmpty());
    }

    struct HideCase {
        const char* name;
        bool restoreFocus;
        bool refuse; // the window manager refuses every activation
    };

    TEST_F(ShelfVisibilityTest, HidingWritesTheTimeAndHandsTheFocusBackWhenAsked)
    {
        const HideCase cases[] = {
            { "Escape", true, false },
            { "hot key", false, false },
            { "Escape, refusing window manager", true, true },
        };
        for (const HideCase& c : cases) {
            SCOPED_TRACE(c.name);
            host = FakeVisibilityHost {};
            front.activationRequests.clear();
            front.refuseActivation = c.refuse;
            front.active = editorWindow;
            rebuild();
            open();
            settle();
            front.active = host.id;
            front.activationRequests.clear();

            cycle->hide(c.restoreFocus);
            EXPECT_EQ(lastSeen(), 1'800'000'000.0);
            EXPECT_TRUE(cycle->isDismissing());
            EXPECT_EQ(host.log.filter("closeTransients").size(), 1);
            // (Sizes first: Qt's comparison of two empty lists trips the undefined-behaviour check.)
            ASSERT_EQ(front.activationRequests.size(), c.restoreFocus ? 1 : 0);
            if (c.restoreFocus) {
                EXPECT_EQ(front.activationRequests.first(), editorWindow);
            }
            EXPECT_EQ(front.active, c.restoreFocus && !c.refuse ? editorWindow : host.id);

            cycle->hide(c.restoreFocus); // a second hide during the fade does nothing more
            EXPECT_EQ(host.log.filter("closeTransients").size(), 1);
            clock.advance(159ms);
            EXPECT_TRUE(host.visible);
            clock.advance(1ms);
            EXPECT_FALSE(host.visible);
            EXPECT_FALSE(cycle->isDismissing());
            EXPECT_EQ(host.frame, host.screenPlacement->frame); // put back for the next opening
            EXPECT_EQ(host.opacity, 1);
        }
    }

    struct MotionCase {
        const char* name;
        bool reduceMotion;
        bool compositing;
        bool slides;
        bool cardsEnter;
    };

    // Without a compositor a fade would be a jump, under Reduce Motion nothing moves: the shelf is there at
    // once, its cards with it, and goes at once.
    TEST_F(ShelfVisibilityTest, FadesNeedACompositorAndMotion)
    {
        const MotionCase cases[] = {
            { "compositor", false, true, true, true },
            { "no compositor", false, false, false, false },
            { "reduce motion", true, true, false, false },
        };
        for (const MotionCase& c : cases) {
            SCOPED_TRACE(c.name);
            host = FakeVisibilityHost {};
            reduceMotion = c.reduceMotion;
            compositing = c.compositing;
            rebuild();
            open();
            EXPECT_EQ(host.running.has_value(), c.slides);
            EXPECT_EQ(host.opacity, c.slides ? 0 : 1);
            EXPECT_EQ(host.frame == host.screenPlacement->frame, !c.slides);
            EXPECT_EQ(cycle->isStaggering(), c.cardsEnter);
            settle();

            cycle->hide(false);
            EXPECT_EQ(host.visible, c.slides);
            EXPECT_EQ(cycle->isDismissing(), c.slides);
        }
    }

    // A shelf that is already (almost) transparent goes at once.
    TEST_F(ShelfVisibilityTest, AnInvisibleWindowIsNotFadedAgain)
    {
        open(); // still transparent: its slide has not run
        cycle->hide(false);
        EXPECT_FALSE(host.visible);
        EXPECT_FALSE(cycle->isDismissing());
    }

    TEST_F(ShelfVisibilityTest, ShowingAnOpenShelfOnlyBringsItForward)
    {
        open();
        settle();
        host.log.clear();
        front.activationRequests.clear();
        cycle->show(true);
        EXPECT_EQ(host.log, QStringList { "activateWindow" });
        EXPECT_EQ(front.activationRequests, QList<FrontApplication::WindowId> { host.id });
        EXPECT_TRUE(host.loads.size() == 1);
    }

    TEST_F(ShelfVisibilityTest, WithoutAScreenTheShelfStaysHidden)
    {
        host.screenPlacement.reset();
        cycle->show(true);
        EXPECT_FALSE(cycle->pendingPresent().has_value());
        EXPECT_FALSE(host.log.contains("placeWindow"));
        EXPECT_FALSE(host.log.contains("applyDefaultList"));
        clock.advance(1s);
        EXPECT_FALSE(host.visible);

        // Also when the screen went while the shelf faded out.
        host.screenPlacement = ShelfPlacement { QRect(8, 8, 320, 784), ShelfEdge::left };
        open();
        settle();
        cycle->hide(false);
        host.screenPlacement.reset();
        cycle->show(true);
        EXPECT_FALSE(host.visible);
        EXPECT_FALSE(cycle->isDismissing());
    }

    TEST_F(ShelfVisibilityTest, OurOwnWindowsAreNeverThePreviousApplication)
    {
        cycle->rememberFrontmostApplication();
        front.front = RunningApplication { QStringLiteral("app.velmo.Velmo"), QStringLiteral("Velmo"), ownPid };
        front.active = 0x7700003;
        cycle->rememberFrontmostApplication();
        EXPECT_EQ(cycle->previousApp(), editor);
        EXPECT_EQ(cycle->previousWindow(), editorWindow);
        EXPECT_EQ(host.pasteTarget, editor);

        front.front.reset(); // nothing in front: nothing to go back to
        front.active = 0;
        cycle->rememberFrontmostApplication();
        EXPECT_FALSE(cycle->previousApp().has_value());
        EXPECT_FALSE(host.pasteTarget.has_value());
        open();
        settle();
        front.activationRequests.clear();
        cycle->hide(true);
        EXPECT_TRUE(front.activationRequests.isEmpty());
    }

    TEST_F(ShelfVisibilityTest, LastSeenCopyThatIsMissingOrBrokenReadsAsZero)
    {
        for (const SettingsValue& stored : { SettingsValue(QStringLiteral("yesterday")),
                 SettingsValue(std::numeric_limits<double>::quiet_NaN()), SettingsValue(1e300) }) {
            defaults.setValue(ShelfVisibility::lastSeenKey, stored);
            cycle->show(true);
            EXPECT_EQ(host.freshCutoff, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
            cycle->toggle(true);
        }
    }

    TEST(CardStaggerTest, EachOfTheFirstFourteenWaitsItsTurnThenRises)
    {
        const CardStagger stagger(20);
        EXPECT_EQ(stagger.count(), 14);
        EXPECT_EQ(CardStagger(3).count(), 3);
        EXPECT_EQ(CardStagger(0).duration(), 0);

        // Before its turn a card is invisible and 14 points low; the 14th waits 0.05 + 13 × 0.028 s.
        EXPECT_EQ(stagger.entry(0, 0.0), (CardEntry { 0, 14 }));
        EXPECT_EQ(stagger.entry(13, 0.413), (CardEntry { 0, 14 }));
        EXPECT_NEAR(CardStagger::delay(13), 0.414, 1e-9);
        const CardEntry early = stagger.entry(13, 0.414 + 0.05);
        EXPECT_GT(early.opacity, 0);
        EXPECT_LT(early.opacity, 1);
        EXPECT_GT(early.rise, 0);
        EXPECT_LT(early.rise, 14);
        // The fade ends after 0.3 s; the spring settles later and then everything is at rest.
        EXPECT_DOUBLE_EQ(stagger.entry(0, 0.05 + 0.3).opacity, 1);
        EXPECT_NEAR(stagger.entry(0, 0.05 + 0.3).rise, 0, 0.5);
        EXPECT_EQ(stagger.entry(13, stagger.duration()), CardEntry {});
        EXPECT_NEAR(stagger.duration(), 0.414 + Motion::settlingDuration(CardStagger::rise), 1e-9);
        // Cards past the fourteenth never wait.
        EXPECT_EQ(stagger.entry(14, 0.0), CardEntry {});
    }

    TEST_F(ShelfVisibilityTest, TheFirstCardsEnterOneAfterAnother)
    {
        host.cardsInView = 20;
        open();
        ASSERT_EQ(host.cards.size(), 14);
        EXPECT_EQ(host.cards[0], (CardEntry { 0, 14 }));
        EXPECT_EQ(host.cards[13], (CardEntry { 0, 14 }));
        clock.advance(200ms);
        EXPECT_GT(host.cards[0].opacity, 0.5);
        EXPECT_EQ(host.cards[13], (CardEntry { 0, 14 }));
        EXPECT_GE(host.entryFrames, 12); // one frame every 16 ms
        clock.advance(2s);
        EXPECT_FALSE(cycle->isStaggering());
        EXPECT_TRUE(host.cards.isEmpty()); // every card at rest
        EXPECT_EQ(clock.pendingCount(), 0u); // no frame ticks on at rest

        // A hide during the entry puts every card at rest.
        settle();
        cycle->hide(false);
        clock.advance(1s);
        open();
        clock.advance(100ms);
        ASSERT_FALSE(host.cards.isEmpty());
        cycle->hide(false);
        EXPECT_FALSE(cycle->isStaggering());
        EXPECT_TRUE(host.cards.isEmpty());
    }

    TEST_F(ShelfVisibilityTest, ThePermissionButtonIsRecheckedOnlyWhileVisibleAndSomethingIsMissing)
    {
        const MissingPermission accessibility { MissingPermission::Kind::accessibility,
            { QStringLiteral("Direct paste"), QStringLiteral("Text shortcuts") } };
        host.missing = { accessibility };

        // Hidden: nothing is looked at.
        cycle->updatePermissions();
        EXPECT_FALSE(cycle->hasPermissionTimer());
        EXPECT_EQ(cycle->permissionSignature(), "accessibility:Direct paste,Text shortcuts");

        open();
        host.finishAnimation();
        EXPECT_TRUE(host.permissionButtonShown);
        EXPECT_EQ(host.permissionOpacity, 1);
        ASSERT_TRUE(cycle->hasPermissionTimer());
        const int reads = host.permissionReads;
        clock.advance(1499ms);
        EXPECT_EQ(host.permissionReads, reads);
        clock.advance(1ms);
        EXPECT_EQ(host.permissionReads, reads + 1);
        clock.advance(1500ms);
        EXPECT_EQ(host.permissionReads, reads + 2);
        EXPECT_EQ(host.reloads, 0);

        // Granted while open: within 1.5 s the button fades out, goes 0.22 s later, the shelf reloads once
        // and the timer stops.
        host.missing.clear();
        clock.advance(1500ms);
        EXPECT_EQ(host.permissionOpacity, 0);
        EXPECT_TRUE(host.permissionButtonShown);
        EXPECT_EQ(host.reloads, 1);
        EXPECT_FALSE(cycle->hasPermissionTimer());
        clock.advance(219ms);
        EXPECT_TRUE(host.permissionButtonShown);
        clock.advance(1ms);
        EXPECT_FALSE(host.permissionButtonShown);
        const int settled = host.permissionReads;
        clock.advance(10s);
        EXPECT_EQ(host.permissionReads, settled);

        // Missing again, then the shelf hides: the hide stops the timer.
        host.missing = { accessibility };
        cycle->updatePermissions();
        EXPECT_TRUE(cycle->hasPermissionTimer());
        cycle->hide(false);
        EXPECT_FALSE(cycle->hasPermissionTimer());
        clock.advance(10s);
        EXPECT_EQ(host.permissionReads, settled + 1);
    }

    // Revoked again before the button went: it stays.
    TEST_F(ShelfVisibilityTest, APermissionLostAgainKeepsTheButton)
    {
        host.missing = { { MissingPermission::Kind::clipboard, { QStringLiteral("Capture") } } };
        open();
        settle();
        host.missing.clear();
        cycle->updatePermissions();
        clock.advance(100ms);
        host.missing = { { MissingPermission::Kind::accessibility, { QStringLiteral("Direct paste") } } };
        cycle->updatePermissions();
        clock.advance(1s);
        EXPECT_TRUE(host.permissionButtonShown);
        EXPECT_EQ(host.permissionOpacity, 1);
        EXPECT_EQ(ShelfVisibility::signature({ { MissingPermission::Kind::accessibility, { "Direct paste" } },
                      { MissingPermission::Kind::clipboard, { "Capture", "Screenshots" } } }),
            "accessibility:Direct paste|clipboard:Capture,Screenshots");
    }

    struct EdgeCase {
        ShelfEdge edge;
        QPoint open;
        QPoint close;
    };

    TEST(ShelfMotionTest, SlidesRunTowardsTheEdge)
    {
        const QRect frame(100, 100, 300, 200);
        const EdgeCase cases[] = {
            { ShelfEdge::bottom, { 0, 28 }, { 0, 16 } },
            { ShelfEdge::top, { 0, -28 }, { 0, -16 } },
            { ShelfEdge::left, { -28, 0 }, { -16, 0 } },
            { ShelfEdge::right, { 28, 0 }, { 16, 0 } },
        };
        for (const EdgeCase& c : cases) {
            EXPECT_EQ(ShelfVisibility::towardsEdge(frame, c.edge, 28), frame.translated(c.open));
            EXPECT_EQ(ShelfVisibility::towardsEdge(frame, c.edge, 16), frame.translated(c.close));
        }
    }

} // namespace
} // namespace velmo
