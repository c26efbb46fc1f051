#include "onboarding/OnboardingWindow.h"
#include "app/prefs/Preferences.h"
#include "app/prefs/ShortcutPreferences.h"
#include "onboarding/OnboardingEdgeTile.h"
#include "onboarding/OnboardingMascot.h"
#include "onboarding/OnboardingPage.h"
#include "onboarding/OnboardingSettingsRow.h"
#include "onboarding/OnboardingShortcutVisual.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/QuietButton.h"
#include "platform/PlatformTexts.h"
#include "support/FakeAccessibility.h"
#include "support/FakeScheduler.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/ShotChecks.h"
#include "support/ThemeFixture.h"
#include "theme/MascotView.h"
#include "theme/PillButton.h"
#include "theme/ThemeClock.h"
#include "theme/VelmoSwitch.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace velmo::test {
namespace {

    // A guide on fakes: the settings, a manual clock, key access as the test sets it, and a direct-paste
    // switch that records its writes.
    class OnboardingWindowFixture : public ThemeFixture {
    protected:
        void makeGuide()
        {
            OnboardingServices services { defaults, scheduler, trust, shortcuts, prefs, [this] { return directPaste; },
                [this] {
                    directPaste = true;
                    ++directPasteWrites;
                },
                [this] { ++keyRequests; }, {}, {}, {}, {}, {}, {}, {}, {} };
            window = std::make_unique<OnboardingWindow>(std::move(services), [this](bool openTray) {
                // The guide records itself as seen before it reports its end.
                versionAtFinish = defaults.numberValue(OnboardingWindow::versionKey).value_or(0);
                finishes.append(openTray);
            });
            window->present();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        OnboardingView& view() { return *window->view(); }
        void press(Qt::Key key) { QTest::keyClick(window.get(), key); }
        // What the footer shows, left to right: visible buttons' titles.
        QStringList footer()
        {
            QStringList out;
            if (view().backButton()->isVisible())
                out << view().backButton()->text();
            if (view().notNowButton()->isVisible())
                out << view().notNowButton()->text();
            out << view().mainButton()->text();
            return out;
        }

        FakeSettingsStore defaults;
        FakeScheduler scheduler;
        FakeAccessibility trust;
        ShortcutPreferences shortcuts { defaults };
        FakeSoundPlayer sounds;
        Preferences prefs { defaults, sounds };
        bool directPaste = false;
        int directPasteWrites = 0;
        int keyRequests = 0;
        double versionAtFinish = -1;
        QList<bool> finishes;
        std::unique_ptr<OnboardingWindow> window;
    };

    TEST_F(OnboardingWindowFixture, WindowIsFixedTitledAndClosableOnly)
    {
        makeGuide();
        // 700 by 620 where the screen has room, less (the guide scrolling) where it has not.
        const QSize fitted = OnboardingWindow::fittedSize(window->screen()->availableGeometry());
        EXPECT_EQ(window->height(), fitted.height());
        EXPECT_GE(window->width(), fitted.width());
        EXPECT_EQ(window->minimumSize(), window->size());
        EXPECT_EQ(window->maximumSize(), window->size());
        EXPECT_EQ(view().size(), window->size());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Welcome to Velmo"));
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(view().step(), OnboardingStep::welcome);
        EXPECT_EQ(view().progressLabel(), QStringLiteral("Step 1 of 7"));
        // Seven 6-point dots, 8 apart, 28 below the top.
        const QList<QRectF> dots = view().progressDots();
        ASSERT_EQ(dots.size(), 7);
        EXPECT_EQ(dots[0].top(), 28);
        EXPECT_EQ(dots[0].size(), QSizeF(6, 6));
        EXPECT_EQ(dots[1].left() - dots[0].right(), 8);
    }

    // The guide's window keeps to the work area at any scale: on a laptop's screen at 125 % (1366 by 768 is
    // 1093 by 614 points, less a panel) it is shorter than the guide, whose page then scrolls; where there is
    // room it is the guide's own size. Its frame stays clear of the edges.
    TEST(OnboardingWindowSize, TheWindowKeepsToTheWorkAreaAtAnyScale)
    {
        struct Case {
            QRect available;
            QSize expected;
        };
        const Case cases[] = {
            { QRect(0, 0, 1920, 1050), QSize(700, 620) },
            { QRect(0, 0, 1280, 690), QSize(700, 620) },
            { QRect(0, 27, 1093, 587), QSize(700, 587 - 48) },
            { QRect(0, 0, 1024, 740), QSize(700, 620) },
            { QRect(0, 0, 640, 480), QSize(640 - 16, 480 - 48) },
        };
        for (const Case& c : cases) {
            const QSize size = OnboardingWindow::fittedSize(c.available);
            EXPECT_EQ(size, c.expected) << c.available.width() << "x" << c.available.height();
            EXPECT_LE(size.height() + 2 * OnboardingWindow::frameRoom.height(), c.available.height());
        }
    }

    // A window shorter than the guide (a laptop's work area at 125 %, or less) keeps the footer's buttons in it on
    // every step: the page scrolls between the dots and the footer, and a control of the page that takes the
    // keyboard scrolls into sight. Where the page's block fits, nothing scrolls.
    TEST_F(OnboardingWindowFixture, AShortWindowScrollsThePageAndKeepsTheFooterInSightOnEveryStep)
    {
        trust.trusted = true;
        makeGuide();
        for (const int height : { OnboardingView::wholeHeight(), 420 }) {
            SCOPED_TRACE(height);
            window->setFixedSize(OnboardingWindow::windowSize.width(), height);
            QCoreApplication::processEvents();
            EXPECT_EQ(view().body()->verticalScrollBar()->maximum() > 0, height < OnboardingView::wholeHeight());
            while (view().step() != OnboardingStep::welcome)
                view().go(-1);
            for (int step = 0; step < 7; ++step) {
                SCOPED_TRACE(step);
                for (QAbstractButton* button : { static_cast<QAbstractButton*>(view().mainButton()),
                         static_cast<QAbstractButton*>(view().backButton()) }) {
                    if (!button->isVisible())
                        continue;
                    const QRect shown(button->mapTo(window.get(), QPoint(0, 0)), button->size());
                    EXPECT_TRUE(window->rect().contains(shown)) << button->text().toStdString();
                }
                view().go(1);
            }
        }
        // On the privacy step (its choices reach the bottom of the page) Tab walks to the page's last control:
        // it scrolls into sight.
        while (view().step() != OnboardingStep::privacy)
            view().go(-1);
        QWidget* last = nullptr;
        for (QWidget* child : view().page()->findChildren<QWidget*>())
            if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(window.get()))
                last = child;
        ASSERT_NE(last, nullptr);
        view().body()->verticalScrollBar()->setValue(0);
        last->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QRect seen = view().body()->viewport()->rect();
        const QRect at(last->mapTo(view().body()->viewport(), QPoint(0, 0)), last->size());
        EXPECT_TRUE(seen.contains(at)) << at.y() << "+" << at.height() << " in " << seen.height();
    }

    TEST_F(OnboardingWindowFixture, FooterTitlesAndProgressFollowEveryStep)
    {
        struct Row {
            OnboardingStep step;
            const char* progress;
            QStringList footer;
            const char* title;
        };
        const QStringList backContinue { QStringLiteral("Back"), QStringLiteral("Continue") };
        const Row rows[] = {
            { OnboardingStep::welcome, "Step 1 of 7", { QStringLiteral("Get Started") }, "Meet Velmo" },
            { OnboardingStep::shortcut, "Step 2 of 7", backContinue, "Open it from anywhere" },
            { OnboardingStep::sequence, "Step 3 of 7", backContinue, "Paste a whole list" },
            { OnboardingStep::permissions, "Step 4 of 7",
                { QStringLiteral("Back"), QStringLiteral("Not Now"), QStringLiteral("Check Key Access…") },
                "Paste and type for you" },
            { OnboardingStep::preferences, "Step 5 of 7", backContinue, "Make it yours" },
            { OnboardingStep::privacy, "Step 6 of 7", backContinue, "Private by default" },
            { OnboardingStep::ready, "Step 7 of 7", { QStringLiteral("Open Velmo") }, "You’re all set" },
        };
        trust.trusted = false;
        makeGuide();
        for (const Row& row : rows) {
            SCOPED_TRACE(row.progress);
            EXPECT_EQ(view().step(), row.step);
            EXPECT_EQ(view().progressLabel(), QString::fromUtf8(row.progress));
            EXPECT_EQ(footer(), row.footer);
            EXPECT_EQ(view().page()->title(), QString::fromUtf8(row.title));
            // "Not Now" goes on without asking for key access.
            if (row.step == OnboardingStep::permissions)
                view().notNowButton()->click();
            else
                view().go(1);
        }
        EXPECT_EQ(keyRequests, 0);
        EXPECT_EQ(view().step(), OnboardingStep::ready); // never past the last step
        EXPECT_TRUE(finishes.isEmpty());
    }

    TEST_F(OnboardingWindowFixture, EscapePressesBackExceptOnWelcomeAndReadyAndNeverCloses)
    {
        makeGuide();
        press(Qt::Key_Escape);
        EXPECT_EQ(view().step(), OnboardingStep::welcome);
        press(Qt::Key_Return);
        EXPECT_EQ(view().step(), OnboardingStep::shortcut);
        EXPECT_TRUE(view().forward());
        press(Qt::Key_Escape);
        EXPECT_EQ(view().step(), OnboardingStep::welcome);
        EXPECT_FALSE(view().forward());
        for (int i = 0; i < 6; ++i)
            view().go(1);
        ASSERT_EQ(view().step(), OnboardingStep::ready);
        press(Qt::Key_Escape);
        EXPECT_EQ(view().step(), OnboardingStep::ready);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(finishes.isEmpty());
    }

    TEST_F(OnboardingWindowFixture, ClosingAtAnyStepRecordsTheGuideAndReportsFalseOnce)
    {
        for (int raw : { 0, 3, 5, 6 }) {
            SCOPED_TRACE(raw);
            defaults.remove(OnboardingWindow::versionKey);
            finishes.clear();
            directPaste = false;
            directPasteWrites = 0;
            makeGuide();
            for (int i = 0; i < raw; ++i)
                view().go(1);
            window->close();
            EXPECT_EQ(finishes, QList<bool> { false });
            EXPECT_EQ(versionAtFinish, 1.0);
            EXPECT_EQ(directPasteWrites, 0);
            // A second close reports nothing more.
            window->show();
            window->close();
            EXPECT_EQ(finishes.size(), 1);
        }
    }

    TEST_F(OnboardingWindowFixture, OpenVelmoAppliesDirectPasteOnlyWhenTrustedAndChosen)
    {
        struct Row {
            const char* name;
            bool trusted;
            bool switchOn;
            bool alreadyOn;
            int writes;
        };
        const Row rows[] = {
            { "trusted, switch on", true, true, false, 1 },
            { "trusted, switch off", true, false, false, 0 },
            { "not trusted", false, true, false, 0 },
            { "already on", true, true, true, 0 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            finishes.clear();
            directPaste = row.alreadyOn;
            directPasteWrites = 0;
            trust.trusted = row.trusted;
            makeGuide();
            for (int i = 0; i < 3; ++i)
                press(Qt::Key_Return);
            ASSERT_EQ(view().step(), OnboardingStep::permissions);
            auto* settingsRow = view().page()->findChild<OnboardingSettingsRow*>();
            ASSERT_NE(settingsRow, nullptr);
            EXPECT_EQ(settingsRow->isOn(), row.trusted);
            EXPECT_TRUE(
                settingsRow->accessibleName().endsWith(row.trusted ? QStringLiteral(": on") : QStringLiteral(": off")));
            if (row.trusted) {
                // An X server with XTEST and RECORD is trusted already: the step says so and offers the switch.
                EXPECT_EQ(footer(), (QStringList { QStringLiteral("Back"), QStringLiteral("Continue") }));
                ASSERT_NE(view().directPasteSwitch(), nullptr);
                EXPECT_TRUE(view().directPasteSwitch()->isChecked());
                if (!row.switchOn)
                    view().directPasteSwitch()->click();
            } else {
                EXPECT_EQ(view().directPasteSwitch(), nullptr);
                view().notNowButton()->click();
            }
            while (view().step() != OnboardingStep::ready)
                press(Qt::Key_Return);
            press(Qt::Key_Return);
            EXPECT_EQ(finishes, QList<bool> { true });
            EXPECT_EQ(versionAtFinish, 1.0);
            EXPECT_EQ(directPasteWrites, row.writes);
            EXPECT_FALSE(window->isVisible());
            window.reset();
            EXPECT_EQ(finishes.size(), 1);
        }
    }

    TEST_F(OnboardingWindowFixture, AllowAccessibilityAsksStaysAndComesBackInFrontWhenTrustArrives)
    {
        trust.trusted = false;
        makeGuide();
        for (int i = 0; i < 3; ++i)
            view().go(1);
        press(Qt::Key_Return);
        EXPECT_EQ(keyRequests, 1);
        EXPECT_EQ(view().step(), OnboardingStep::permissions);
        EXPECT_TRUE(view().waitingForKeys());
        EXPECT_EQ(footer(), (QStringList { QStringLiteral("Back"), QStringLiteral("Continue") }));
        // Going on and coming back keeps "Continue".
        view().go(1);
        view().go(-1);
        EXPECT_EQ(footer(), (QStringList { QStringLiteral("Back"), QStringLiteral("Continue") }));
        // The trust arrives: the next one-second re-check notices it.
        trust.trusted = true;
        scheduler.advance(std::chrono::milliseconds(999));
        EXPECT_FALSE(view().keysAllowed());
        scheduler.advance(std::chrono::milliseconds(1));
        EXPECT_TRUE(view().keysAllowed());
        EXPECT_FALSE(view().waitingForKeys());
        EXPECT_NE(view().directPasteSwitch(), nullptr);
        // The poll ends with the window.
        window->close();
        const std::size_t ran = scheduler.ranCount();
        scheduler.advance(std::chrono::seconds(5));
        EXPECT_EQ(scheduler.ranCount(), ran);
    }

    TEST_F(OnboardingWindowFixture, TrustFixedWhileRunningIsReadAgainWhenTheStepShowsAndNotPolled)
    {
        // As on X11: trust is what the X server offers, read when asked again, never on a timer.
        trust.trusted = false;
        trust.fixed = true;
        trust.onReread = false;
        makeGuide();
        for (int i = 0; i < 3; ++i)
            view().go(1);
        ASSERT_EQ(view().step(), OnboardingStep::permissions);
        EXPECT_GE(trust.rereads, 1);
        EXPECT_FALSE(view().keysAllowed());
        press(Qt::Key_Return);
        EXPECT_TRUE(view().waitingForKeys());
        const auto* page = view().findChild<OnboardingPage*>();
        ASSERT_NE(page, nullptr);
        QStringList lines;
        for (const QLabel* label : view().findChildren<QLabel*>())
            lines << label->text();
        EXPECT_TRUE(lines.contains(PlatformTexts::keyAccessWaiting())) << lines.join(" | ").toStdString();
        const std::size_t pending = scheduler.pendingCount();
        scheduler.advance(std::chrono::seconds(5));
        EXPECT_LE(scheduler.pendingCount(), pending) << "no poll re-arms";
        // Shown again, the step reads trust again.
        trust.onReread = true;
        const int rereads = trust.rereads;
        view().go(1);
        view().go(-1);
        EXPECT_GT(trust.rereads, rereads);
        EXPECT_TRUE(view().keysAllowed());
        EXPECT_NE(view().directPasteSwitch(), nullptr);
    }

    TEST_F(OnboardingWindowFixture, TheReadyMascotRespondsThenBlinksAndAClosedWindowGetsNoLateCall)
    {
        ThemeClock::set(&scheduler);
        makeGuide();
        for (int i = 0; i < 6; ++i)
            view().go(1);
        auto* mascot = view().page()->findChild<OnboardingMascot*>();
        ASSERT_NE(mascot, nullptr);
        EXPECT_EQ(mascot->size(), QSize(96, 92));
        const auto at = [this](int ms) { scheduler.advance(std::chrono::milliseconds(ms) - scheduler.now()); };
        const int start = int(scheduler.now().count());
        at(start + 349);
        EXPECT_EQ(mascot->mascot()->state(), MascotState::idle);
        at(start + 350);
        EXPECT_EQ(mascot->mascot()->state(), MascotState::copied);
        at(start + 1749);
        EXPECT_EQ(mascot->mascot()->state(), MascotState::idle);
        at(start + 1750);
        EXPECT_EQ(mascot->mascot()->state(), MascotState::blink);

        // Back and forward again: a new page plays again; closed at 0.5 s, nothing more is called.
        view().go(-1);
        view().go(1);
        mascot = view().page()->findChild<OnboardingMascot*>();
        const int again = int(scheduler.now().count());
        at(again + 500);
        EXPECT_EQ(mascot->mascot()->state(), MascotState::copied);
        window->close();
        at(again + 5000);
        EXPECT_EQ(scheduler.pendingCount(), 0u);
        EXPECT_EQ(mascot->mascot()->state(), MascotState::idle);
        ThemeClock::set(nullptr);
    }

    TEST_F(OnboardingWindowFixture, PagesSlideInFromTheSideTheGuideMovesTowardsAndOnlyFadeUnderReduceMotion)
    {
        makeGuide();
        const int home = view().page()->x();
        view().go(1);
        EXPECT_EQ(view().page()->x(), home + 28); // forward: the new page comes from the right
        // The dots change colour on a spring as well.
        EXPECT_LT(view().dotBlend(), 0.5);
        QTRY_VERIFY(view().dotBlend() > 0.99);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view().page()->x() == home; }, 3000));
        view().go(-1);
        EXPECT_EQ(view().page()->x(), home - 28); // back: from the left
        EXPECT_TRUE(QTest::qWaitFor([&] { return view().page()->x() == home; }, 3000));
        // The old page's picture is gone once the move has ended.
        scheduler.advance(std::chrono::milliseconds(500));
        EXPECT_TRUE(view().body()->widget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());

        // Under Reduce Motion the new page stands in place at once and the old one's picture fades away over
        // it in 0.15 s; the dots change at once.
        m_desktop.setReduceMotion(true);
        view().go(1);
        EXPECT_EQ(view().page()->x(), home);
        EXPECT_EQ(view().page()->graphicsEffect(), nullptr);
        EXPECT_EQ(view().dotBlend(), 1.0);
        const auto fading = view().body()->widget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(fading.size(), 1);
        EXPECT_EQ(fading.first()->geometry(), view().page()->geometry());
        QTRY_VERIFY_WITH_TIMEOUT(
            view().body()->widget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 2000);
    }

    TEST_F(OnboardingWindowFixture, StepNumbersOutsideTheListMakeNoStep)
    {
        for (int raw : { -1, 7, 100 })
            EXPECT_FALSE(Onboarding::stepFromRaw(raw).has_value()) << raw;
        for (int raw = 0; raw <= 6; ++raw)
            EXPECT_EQ(int(*Onboarding::stepFromRaw(raw)), raw);
    }

    TEST_F(OnboardingWindowFixture, TitleAndVisualStayPutWhateverTheSubtitlesLength)
    {
        auto* oneVisual = new QWidget;
        oneVisual->setFixedSize(100, 50);
        auto* twoVisual = new QWidget;
        twoVisual->setFixedSize(200, 280);
        OnboardingPage one(QStringLiteral("Meet Velmo"), QStringLiteral("Short."), oneVisual);
        OnboardingPage two(QStringLiteral("Meet Velmo"),
            QStringLiteral("A much longer subtitle that certainly needs a second line to fit into the four hundred "
                           "and twenty points."),
            twoVisual);
        for (OnboardingPage* page : { &one, &two })
            page->resize(588, 516);
        EXPECT_EQ(one.titleRect(), two.titleRect());
        EXPECT_EQ(one.visualBox(), two.visualBox());
        EXPECT_EQ(oneVisual->y(), twoVisual->y());
        EXPECT_EQ(one.subtitleBox().height(), 40);
        EXPECT_EQ(one.subtitleBox().width(), 420);
        EXPECT_EQ(one.visualBox().height(), 292);
        EXPECT_EQ(one.visualBox().top() - one.subtitleBox().bottom() - 1, 44);
        EXPECT_EQ(one.subtitleBox().top() - one.titleRect().bottom() - 1, 10);
        // The block is centred vertically.
        EXPECT_NEAR(one.titleRect().top(), 516 - one.visualBox().bottom() - 1, 1);
    }

    // The shortcut step by keys alone: Tab reaches the edge tiles, "Change Shortcut" and Back, each drawing its
    // focus ring; Space and Return press the one the keyboard is on, and Return on no button still goes on.
    TEST_F(OnboardingWindowFixture, TheKeyboardReachesTheTilesTheShortcutButtonAndBack)
    {
        makeGuide();
        // Keys through the window system, to whichever widget has the keyboard.
        const auto type = [this](Qt::Key key) { QTest::keyClick(window->windowHandle(), key); };
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        type(Qt::Key_Return);
        ASSERT_EQ(view().step(), OnboardingStep::shortcut);
        ASSERT_TRUE(waitForStillness(window.get()));
        auto* visual = qobject_cast<OnboardingShortcutVisual*>(view().page()->visual());
        ASSERT_NE(visual, nullptr);
        const QList<OnboardingEdgeTile*> tiles = visual->findChildren<OnboardingEdgeTile*>();
        ASSERT_EQ(tiles.size(), 4);
        // The page is read by its title and text.
        EXPECT_EQ(view().page()->accessibleName(), QStringLiteral("Open it from anywhere"));
        EXPECT_FALSE(view().page()->accessibleDescription().isEmpty());

        QList<QWidget*> reached;
        for (int i = 0; i < 12; ++i) {
            type(Qt::Key_Tab);
            if (QWidget* focus = window->focusWidget(); focus && !reached.contains(focus))
                reached.append(focus);
        }
        for (QWidget* wanted : { static_cast<QWidget*>(view().backButton()),
                 static_cast<QWidget*>(visual->recordButton()), static_cast<QWidget*>(tiles.at(0)) })
            EXPECT_TRUE(reached.contains(wanted))
                << wanted->accessibleName().toStdString() << wanted->metaObject()->className();
        // The tiles are one choice: Tab comes in on the chosen one only, the arrows move among them.
        EXPECT_FALSE(reached.contains(tiles.at(3)));
        const auto keysTo = [&](QWidget* target) {
            for (int i = 0; i < 16 && window->focusWidget() != target; ++i) {
                auto* at = qobject_cast<OnboardingEdgeTile*>(window->focusWidget());
                auto* wanted = qobject_cast<OnboardingEdgeTile*>(target);
                if (at && wanted) {
                    const auto all = view().page()->visual()->findChildren<OnboardingEdgeTile*>();
                    type(all.indexOf(at) < all.indexOf(wanted) ? Qt::Key_Right : Qt::Key_Left);
                } else {
                    type(Qt::Key_Tab);
                }
            }
            return window->focusWidget() == target;
        };

        // A tile with the keyboard wears the ring; Space chooses its edge, and it is chosen.
        OnboardingEdgeTile* left = nullptr;
        for (OnboardingEdgeTile* tile : tiles)
            if (tile->edge() == ShelfEdge::left)
                left = tile;
        ASSERT_NE(left, nullptr);
        const QImage unfocused = left->grab().toImage();
        ASSERT_TRUE(keysTo(left));
        EXPECT_TRUE(left->showsFocusRing());
        EXPECT_NE(left->grab().toImage(), unfocused) << "the ring shows";
        // Pictured in every look (a change of look builds the page anew: the keyboard goes back to the tile).
        const QString dir = QStringLiteral(VELMO_BINARY_DIR "/screenshots/onboarding");
        QDir().mkpath(dir);
        const auto leftTile = [&]() -> OnboardingEdgeTile* {
            for (OnboardingEdgeTile* tile : view().page()->visual()->findChildren<OnboardingEdgeTile*>())
                if (tile->edge() == ShelfEdge::left)
                    return tile;
            return nullptr;
        };
        for (const char* look : { "dark", "night", "light" }) {
            VelmoTheme::apply(QString::fromLatin1(look));
            ASSERT_TRUE(waitForStillness(window.get()));
            ASSERT_TRUE(leftTile() && keysTo(leftTile()));
            ASSERT_TRUE(leftTile()->showsFocusRing());
            EXPECT_TRUE(
                window->grab().save(dir + QStringLiteral("/keyboard-tile-%1.png").arg(QString::fromLatin1(look))));
        }
        left = leftTile();
        visual = qobject_cast<OnboardingShortcutVisual*>(view().page()->visual());
        ASSERT_NE(visual, nullptr);
        type(Qt::Key_Space);
        EXPECT_EQ(prefs.shelf().shelfEdge(), ShelfEdge::left);
        EXPECT_TRUE(left->selected());

        // Return on "Change Shortcut" starts a recording (and on "Cancel" ends it), not the main button.
        while (window->focusWidget() != visual->recordButton())
            type(Qt::Key_Tab);
        type(Qt::Key_Return);
        EXPECT_TRUE(visual->recording());
        EXPECT_EQ(view().step(), OnboardingStep::shortcut);
        visual->recordButton()->click();
        EXPECT_FALSE(visual->recording());

        // Return on Back goes back.
        while (window->focusWidget() != view().backButton())
            type(Qt::Key_Tab);
        type(Qt::Key_Return);
        EXPECT_EQ(view().step(), OnboardingStep::welcome);
    }

    // The main button is in the Tab chain and is the default one: Tab reaches it on every step, Return (and
    // Ctrl+Return) presses it from a tile or a switch, and after another window has been in front the keyboard
    // is back where it was.
    TEST_F(OnboardingWindowFixture, TheMainButtonIsReachedByTabAndReturnGoesOnFromAnyChoice)
    {
        makeGuide();
        const auto type = [this](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(window->windowHandle(), key, modifiers);
        };
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_EQ(window->focusWidget(), view().mainButton());
        for (int i = 0; i < 6; ++i)
            type(Qt::Key_Tab);
        type(Qt::Key_Space);
        ASSERT_EQ(view().step(), OnboardingStep::shortcut);
        type(Qt::Key_Return);
        EXPECT_EQ(view().step(), OnboardingStep::sequence);

        // Every step with a footer to walk offers its main button to Tab, and it shows the ring there.
        for (OnboardingStep step : { OnboardingStep::sequence, OnboardingStep::permissions, OnboardingStep::preferences,
                 OnboardingStep::privacy, OnboardingStep::ready }) {
            SCOPED_TRACE(int(step));
            ASSERT_EQ(view().step(), step);
            bool reached = false;
            for (int i = 0; i < 16 && !reached; ++i) {
                type(Qt::Key_Tab);
                reached = window->focusWidget() == view().mainButton();
            }
            EXPECT_TRUE(reached);
            EXPECT_TRUE(view().mainButton()->hasFocus());
            EXPECT_TRUE(view().mainButton()->showsFocusRing());
            if (step == OnboardingStep::privacy) {
                // Pictured in every look with the ring on "Continue", to be looked at.
                const QString dir = QStringLiteral(VELMO_BINARY_DIR "/screenshots/onboarding");
                QDir().mkpath(dir);
                for (const char* look : { "dark", "night", "light" }) {
                    VelmoTheme::apply(QString::fromLatin1(look));
                    ASSERT_TRUE(waitForStillness(window.get()));
                    EXPECT_EQ(window->focusWidget(), view().mainButton()) << look;
                    EXPECT_TRUE(window->grab().save(
                        dir + QStringLiteral("/keyboard-continue-%1.png").arg(QString::fromLatin1(look))));
                }
            }
            if (step != OnboardingStep::ready)
                type(Qt::Key_Return);
        }

        // Back to the shortcut step; a tile with the keyboard takes Space, while Return and Ctrl+Return go on.
        while (view().step() != OnboardingStep::shortcut)
            view().go(-1);
        ASSERT_TRUE(waitForStillness(window.get()));
        const auto tileWithKeyboard = [&]() -> OnboardingEdgeTile* {
            for (int i = 0; i < 16; ++i) {
                if (auto* tile = qobject_cast<OnboardingEdgeTile*>(window->focusWidget()))
                    return tile;
                type(Qt::Key_Tab);
            }
            return nullptr;
        };
        ASSERT_NE(tileWithKeyboard(), nullptr);
        type(Qt::Key_Return);
        EXPECT_EQ(view().step(), OnboardingStep::sequence);
        view().go(-1);
        ASSERT_TRUE(waitForStillness(window.get()));
        OnboardingEdgeTile* tile = tileWithKeyboard();
        ASSERT_NE(tile, nullptr);
        type(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(view().step(), OnboardingStep::sequence);
        view().go(-1);
        ASSERT_TRUE(waitForStillness(window.get()));

        // Another window comes in front and goes: the keyboard is back on the tile, and Return goes on.
        tile = tileWithKeyboard();
        ASSERT_NE(tile, nullptr);
        QWidget other;
        other.setWindowTitle(QStringLiteral("In front"));
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        other.hide();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_EQ(window->focusWidget(), tile);
        type(Qt::Key_Return);
        EXPECT_EQ(view().step(), OnboardingStep::sequence);

        // A step change with the keyboard on Back (gone on the first step) leaves it on the main button.
        while (window->focusWidget() != view().backButton())
            type(Qt::Key_Tab);
        type(Qt::Key_Return);
        type(Qt::Key_Return);
        // Return on Back went back twice; on welcome the keyboard is on "Get Started".
        ASSERT_EQ(view().step(), OnboardingStep::welcome);
        EXPECT_EQ(window->focusWidget(), view().mainButton());
        type(Qt::Key_Return);
        EXPECT_EQ(view().step(), OnboardingStep::shortcut);
    }

    TEST_F(OnboardingWindowFixture, QuietButtonsTakeTheirColourAndDimWhileHeld)
    {
        QuietButton plain(QStringLiteral("Back"), false);
        QuietButton accent(QStringLiteral("Record"), true);
        EXPECT_NE(plain.titleColor(), accent.titleColor());
        EXPECT_EQ(plain.sizeHint().height(), 30);
        plain.resize(plain.sizeHint());
        EXPECT_EQ(plain.currentOpacity(), 1.0);
        plain.setDown(true);
        EXPECT_EQ(plain.currentOpacity(), 0.6);
        plain.setDown(false);
        EXPECT_EQ(plain.currentOpacity(), 1.0);
    }

    TEST_F(OnboardingWindowFixture, EveryStepLooksRightInEveryAppearance)
    {
        trust.trusted = true;
        makeGuide();
        for (const char* look : kLooks) {
            VelmoTheme::apply(QString::fromLatin1(look));
            while (view().step() != OnboardingStep::welcome)
                view().go(-1);
            for (int raw = 0; raw < 7; ++raw) {
                ASSERT_TRUE(waitForStillness(window.get())) << "the step's entrance has ended";
                // The timed effects at rest: the cards in place, the keycaps up, the demonstration at its start.
                scheduler.advance(std::chrono::milliseconds(700));
                ASSERT_TRUE(waitForStillness(window.get()));
                const QString name = QStringLiteral("onboarding-%1-%2").arg(QString::fromLatin1(look)).arg(raw);
                const QString dir = QStringLiteral(VELMO_BINARY_DIR "/screenshots/onboarding");
                QDir().mkpath(dir);
                EXPECT_TRUE(window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
                view().go(1);
            }
        }
    }

} // namespace
} // namespace velmo::test
