/*
 * Checks the settings window with its sidebar, pages and theme previews, mostly by driving real
 * widgets with clicks and reading back their state, pixels or accessibility data. The inherited
 * fixture supplies what the tests share: the view built by makeView(), the stored settings, the
 * model, a scheduler moved by hand and a counter of permission checks. Window sizes, the screen
 * choice and the version text are computed by functions that need no view, so those tests run
 * through tables of cases. Where stored values or the motion preference matter, they are set
 * before makeView(), because the view has to come up with them in force.
 */
#include "settings/GeneralPage.h"
#include "settings/NotificationsPage.h"
#include "settings/SegmentedControl.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsSidebar.h"
#include "settings/ThemePreview.h"
#include "theme/Motion.h"
#include "theme/SoftButton.h"

#include "SettingsFixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

namespace velmo::test {
namespace {

    class SettingsViewTest : public SettingsFixture { };

    TEST_F(SettingsViewTest, TheTenSectionsAreListedInOrderAndOnlyTheirTitlesMakeASection)
    {
        // Comparing the whole list pins number, order and wording together: a section added,
        // dropped or moved in shown() fails here. Other tests rely on that order, since the
        // sidebar highlight and the checked rows are counted by it.
        QStringList titles;
        for (SettingsSection section : SettingsSections::shown())
            titles.append(SettingsSections::title(section));
        EXPECT_EQ(titles,
            QStringList({ "General", "Notifications", "Shelf", "Screenshots", "Snippets", "Rules", "Intelligence",
                "Shortcuts", "Privacy", "About" }));
        EXPECT_EQ(SettingsSections::fromTitle(QStringLiteral("Rules")), SettingsSection::rules);
        // The lookup is exact: a title in another case gives no section, and neither does an empty
        // string, rather than falling back to General.
        EXPECT_FALSE(SettingsSections::fromTitle(QStringLiteral("rules")));
        EXPECT_FALSE(SettingsSections::fromTitle(QString()));
    }

    TEST_F(SettingsViewTest, AClickOnASidebarRowShowsThatSectionsHeader)
    {
        SettingsView& settings = makeView();
        settings.show();
        // With no section asked for, the view opens on General, and its page already exists before
        // the first click.
        EXPECT_EQ(settings.headerTitle()->text(), QStringLiteral("General"));
        ASSERT_TRUE(settings.generalPage());
        QTest::mouseClick(settings.sidebar()->row(SettingsSection::rules), Qt::LeftButton);
        EXPECT_EQ(settings.section(), SettingsSection::rules);
        EXPECT_EQ(settings.headerTitle()->text(), QStringLiteral("Rules"));
        EXPECT_EQ(settings.sidebar()->selected(), SettingsSection::rules);
        QTest::mouseClick(settings.sidebar()->row(SettingsSection::notifications), Qt::LeftButton);
        EXPECT_EQ(settings.headerTitle()->text(), QStringLiteral("Notifications"));
        EXPECT_TRUE(settings.notificationsPage());

        // A page scrolled down, then another section: the new page shows from its top.
        QTest::mouseClick(settings.sidebar()->row(SettingsSection::shortcuts), Qt::LeftButton);
        // The same scroll area is used for both sections, so a position left by the long page
        // would carry over to the next one unless the switch resets it.
        auto* scroll = settings.findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        // The range is only known once layout has run, so the event loop must turn first. With a
        // maximum still at 0, setValue() would be clamped to 0 and the last check would pass
        // without having scrolled anything.
        ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->maximum() > 0; }, 3000));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::mouseClick(settings.sidebar()->row(SettingsSection::shelf), Qt::LeftButton);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    }

    TEST_F(SettingsViewTest, TheVersionLineNamesTheBuild)
    {
        // The demo flag only adds the word "Preview". A missing version falls back to 0.1 and a
        // missing build to 1, whichever flag is set.
        struct Case {
            bool demo;
            std::optional<QString> version, build;
            const char* expected;
        };
        const Case cases[] = {
            { false, QStringLiteral("2.4"), QStringLiteral("118"), "Velmo 2.4 (118)" },
            { true, QStringLiteral("2.4"), QStringLiteral("118"), "Velmo Preview 2.4 (118)" },
            { false, std::nullopt, std::nullopt, "Velmo 0.1 (1)" },
            { true, std::nullopt, std::nullopt, "Velmo Preview 0.1 (1)" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(SettingsView::versionText(c.demo, c.version, c.build), QString::fromUtf8(c.expected));
        // Leaving the arguments out differs from passing nullopt: the omitted version becomes the
        // project's own version, while the omitted build still reads 1.
        EXPECT_EQ(SettingsView::versionText(false), QStringLiteral("Velmo " VELMO_TEST_PROJECT_VERSION " (1)"));
    }

    TEST_F(SettingsViewTest, TheWindowFitsTheVisibleScreen)
    {
        struct Case {
            std::optional<QRect> visible;
            int height, minimum;
        };
        // The width stays at 780 while the height is the visible height less 60, capped at 620:
        // 1050 gives 620, 600 gives 540 and 500 gives 440. The minimum is 480 but never above the
        // opening height, so the last of these lowers it to 440. An unknown screen gets the full
        // 620 and 480.
        const Case cases[] = {
            { QRect(0, 0, 1920, 1050), 620, 480 },
            { QRect(0, 0, 1280, 600), 540, 480 },
            { QRect(0, 0, 1024, 500), 440, 440 },
            { std::nullopt, 620, 480 },
        };
        for (const Case& c : cases) {
            const auto sizes = SettingsView::windowSizes(c.visible);
            EXPECT_EQ(sizes.size, QSize(780, c.height));
            EXPECT_EQ(sizes.minimum, QSize(780, c.minimum));
        }
    }

    // The window opens on the screen in use: the program's active window's, else the pointer's; the first
    // screen only when neither says.
    TEST_F(SettingsViewTest, TheWindowOpensOnTheScreenInUse)
    {
        // The screens differ in size and leave a gap: the left one ends at y 1049 and the one
        // below starts at y 1080. A point such as (1500, 1060) therefore lies on none of them,
        // which is how the fallback to the first screen is reached.
        const QRect left(0, 0, 1920, 1050);
        const QRect right(1920, 0, 2560, 1410);
        const QRect below(0, 1080, 1280, 690);
        const QList<QRect> screens { left, right, below };
        struct Case {
            const char* name;
            std::optional<QRect> activeWindow;
            QPoint pointer;
            QRect expected;
        };
        // In the third case the window lies wholly on the right screen while the pointer is on the
        // left, so the result shows which of the two is asked first. In the fourth the window
        // touches no screen and the pointer at y 1200 decides.
        const Case cases[] = {
            { "pointer on the second", std::nullopt, QPoint(3000, 500), right },
            { "pointer on the third", std::nullopt, QPoint(100, 1500), below },
            { "the active window wins over the pointer", QRect(2000, 1000, 900, 300), QPoint(100, 100), right },
            { "an active window off every screen", QRect(-5000, 0, 100, 100), QPoint(100, 1200), below },
            { "pointer between screens", std::nullopt, QPoint(1500, 1060), left },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(SettingsView::screenInUse(screens, c.activeWindow, c.pointer), c.expected);
        }
        // With no screens there is no first one to fall back to, so the result is empty and
        // callers must handle that.
        EXPECT_FALSE(SettingsView::screenInUse({}, std::nullopt, QPoint()));

        // Centred in that screen, never over its edges.
        EXPECT_EQ(SettingsView::centredFrame(QSize(780, 620), right), QRect(QPoint(2810, 395), QSize(780, 620)));
        // This screen is only 690 high, leaving 70 pixels to share above and below a window of
        // 620.
        const QRect small = SettingsView::centredFrame(QSize(780, 620), below);
        EXPECT_TRUE(below.contains(small));
    }

    TEST_F(SettingsViewTest, ASegmentedChoiceCallsChooseOnceAndNeverSelectsByItself)
    {
        QList<int> chosen;
        // An index of -1 means nothing is selected, so there is no plate to draw until the owner
        // calls setSelected().
        SegmentedControl control({ "1 day", "7 days", "30 days" }, -1);
        QObject::connect(&control, &SegmentedControl::chosen, &control, [&](int index) { chosen.append(index); });
        control.resize(300, 36);
        control.show();
        EXPECT_FALSE(control.hasPlate());
        QTest::mouseClick(control.segment(1), Qt::LeftButton);
        EXPECT_EQ(chosen, QList<int>({ 1 }));
        EXPECT_FALSE(control.hasPlate()) << "only the owner sets the selection";
        // Coming from no selection the plate has no place to travel from, so it stands at position
        // 1.0 at once, even with motion allowed. Going from one segment to another animates
        // instead, as the reduced motion test shows.
        control.setSelected(1);
        EXPECT_TRUE(control.hasPlate());
        EXPECT_DOUBLE_EQ(control.plate(), 1.0) << "a first choice shows the plate where it lands";
        QTest::mouseClick(control.segment(1), Qt::LeftButton);
        EXPECT_EQ(chosen, QList<int>({ 1, 1 })) << "the selected segment calls again with its value";
        // With three segments, index 7 is out of range and counts as no selection; it is not
        // clamped to the last segment.
        control.setSelected(7);
        EXPECT_FALSE(control.hasPlate());
    }

    TEST_F(SettingsViewTest, ReduceMotionMovesHighlightAndPlateAtOnce)
    {
        for (bool reduced : { false, true }) {
            // The preference is set before a new view is built, and the old view is dropped so
            // that each pass makes the full move from General to Privacy. Reusing the view would
            // leave it on Privacy, with nothing to animate in the second pass.
            m_desktop.setReduceMotion(reduced);
            view.reset();
            SettingsView& settings = makeView();
            settings.show();
            settings.showSection(SettingsSection::privacy);
            // These checks must follow showSection() directly, before the event loop turns, while
            // a started animation is still running.
            EXPECT_EQ(Motion::isAnimating(settings.sidebar(), "highlight"), !reduced);
            EXPECT_EQ(Motion::isAnimating(&settings, "pageRise"), !reduced) << "the new page rises into place";
            // A QPointer clears itself when the label is destroyed, so the wait below can see the
            // old page's picture go without touching a deleted object.
            QPointer<QLabel> leaving = settings.findChild<QLabel*>(QStringLiteral("settingsLeavingPage"));
            QWidget* content = settings.page()->parentWidget();
            if (reduced) {
                // The highlight's position is counted in rows from 0, and Privacy is the ninth
                // section, hence 8.0.
                EXPECT_DOUBLE_EQ(settings.sidebar()->highlight(), 8.0);
                EXPECT_FALSE(leaving) << "the old page is simply gone";
            } else {
                EXPECT_TRUE(content->graphicsEffect()) << "header and page fade in as they rise";
                ASSERT_TRUE(leaving) << "the old page's picture fades and sinks";
                // A rise of 0.0 means the page is in place. The picture of the old page is waited
                // for separately, as its removal need not fall in the same turn of the event loop.
                ASSERT_TRUE(QTest::qWaitFor([&] { return settings.pageRise() == 0.0; }, 3000));
                EXPECT_TRUE(QTest::qWaitFor([&] { return !leaving; }, 3000)) << "and goes";
            }
            // In place the page draws plainly: a scrolled page with an effect left on it showed stale pictures.
            EXPECT_FALSE(content->graphicsEffect());
            // Starting from segment 0 gives the plate a place to leave, so this move animates
            // unless motion is reduced; then it reads 1.0 immediately.
            SegmentedControl control({ "a", "b" }, 0);
            control.setSelected(1);
            EXPECT_EQ(Motion::isAnimating(&control, "plate"), !reduced);
            if (reduced) {
                EXPECT_DOUBLE_EQ(control.plate(), 1.0);
            }
        }
    }

    TEST_F(SettingsViewTest, AppearancePreviewsUseTheirOwnColours)
    {
        const QColor accent(10, 132, 255);
        // A difference of up to 3 in each channel is accepted, which allows for rounding when
        // colours given as fractions are painted into 8-bit pixels.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
                && std::abs(a.blue() - b.blue()) <= 3;
        };
        const QColor light = QColor::fromRgbF(0.93f, 0.94f, 0.97f);
        const QColor dark = QColor::fromRgbF(0.09f, 0.10f, 0.12f);
        // All sample points below are tied to this size. A single look has its middle card around
        // x 100; "system" splits the width into two halves of 100, each with its own cards, so the
        // middle cards lie around x 50 and x 150.
        const QSize size(200, 72);
        // Above the cards (y 10) lies the bare surface; the middle card carries the tall accent bar.
        const QImage system = ThemePreview::render(QStringLiteral("system"), size, accent);
        EXPECT_TRUE(near(system.pixelColor(20, 10), light));
        EXPECT_TRUE(near(system.pixelColor(180, 10), dark));
        EXPECT_TRUE(near(system.pixelColor(50, 30), accent)) << "the light half's middle card";
        EXPECT_TRUE(near(system.pixelColor(150, 30), accent)) << "the dark half's middle card";
        const QImage darkShelf = ThemePreview::render(QStringLiteral("dark"), size, accent);
        EXPECT_TRUE(near(darkShelf.pixelColor(20, 10), dark));
        EXPECT_TRUE(near(darkShelf.pixelColor(8, 40), accent)) << "the first card's outline";
        EXPECT_TRUE(near(darkShelf.pixelColor(100, 30), accent));
        const QImage lightShelf = ThemePreview::render(QStringLiteral("light"), size, accent);
        EXPECT_TRUE(near(lightShelf.pixelColor(20, 10), light));
        // Whole images are compared here, not samples, so the fallback must match the light
        // preview pixel for pixel.
        EXPECT_EQ(ThemePreview::render(QStringLiteral("sepia"), size, accent), lightShelf)
            << "an unknown value draws the light shelf";
        const QImage night = ThemePreview::render(QStringLiteral("night"), size, accent);
        EXPECT_GT(night.pixelColor(100, 1).blue(), night.pixelColor(100, 70).blue()) << "glow and gradient";
        EXPECT_TRUE(near(night.pixelColor(8, 40), accent));
        EXPECT_EQ(system.pixelColor(0, 0).alpha(), 0) << "clipped to the rounded corner";
    }

    TEST_F(SettingsViewTest, AMissingLogoLeavesItsFrameEmpty)
    {
        SettingsView& settings = makeView();
        settings.show();
        SettingsSidebar* sidebar = settings.sidebar();
        // The frame is in widget coordinates but is used to index pixels of the grabbed image, so
        // this relies on a device pixel ratio of 1. Rounding outward keeps a fractional frame
        // wholly inside the rectangle.
        const QRect frame = sidebar->logoFrame().toAlignedRect();
        EXPECT_EQ(frame.height(), 20);
        // This picture has to be taken before the logo is removed. It proves that the frame had
        // something in it, without which an empty frame afterwards would show nothing.
        const QImage drawn = sidebar->grab().toImage();
        sidebar->setLogo({});
        const QImage empty = sidebar->grab().toImage();
        const QImage emptyFrame = empty.copy(frame);
        // Every pixel is held against the top left one, so the test needs no knowledge of the
        // sidebar's colour, only that the frame is filled evenly.
        bool uniform = true;
        for (int y = 0; y < emptyFrame.height(); ++y)
            for (int x = 0; x < emptyFrame.width(); ++x)
                uniform = uniform && emptyFrame.pixel(x, y) == emptyFrame.pixel(0, 0);
        EXPECT_TRUE(uniform);
        EXPECT_NE(drawn.copy(frame), emptyFrame) << "the logo is drawn while there is one";
    }

    TEST_F(SettingsViewTest, TheSidebarLogoShowsTheMascotNotABlankTile)
    {
        SettingsView& settings = makeView();
        settings.show();
        SettingsSidebar* sidebar = settings.sidebar();
        const QRect frame = sidebar->logoFrame().toAlignedRect();
        const QImage drawn = sidebar->grab().toImage();
        // The reference colour is taken from the sidebar itself, 4 pixels left of the frame, so
        // the count works whatever the theme's background is.
        const QColor background = drawn.pixelColor(frame.topLeft() - QPoint(4, 0));
        // The middle of the mascot's place (board units 4..16 by 5..15 at one pixel a unit): a filled badge
        // would cover all of it with ink; the mascot leaves the gap under its chevron and around its pocket.
        int backgroundPixels = 0;
        // The area holds 12 by 10, or 120 pixels, and each goes into exactly one of the two
        // counts. A blank tile fails one limit and a missing mascot the other.
        int inkPixels = 0;
        for (int y = frame.top() + 5; y < frame.top() + 15; ++y)
            for (int x = frame.left() + 4; x < frame.left() + 16; ++x) {
                const QColor c = drawn.pixelColor(x, y);
                // The differences of the three channels are added up, giving 0 for the background
                // itself and at most 765. Anything below 40 still counts as background, so faint
                // edge smoothing is not taken for ink.
                const int distance = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                    + std::abs(c.blue() - background.blue());
                (distance < 40 ? backgroundPixels : inkPixels) += 1;
            }
        EXPECT_GT(backgroundPixels, 10) << "the mark is drawn, not a blank tile";
        EXPECT_GT(inkPixels, 20) << "the mascot is there";
        drawn.save(QStringLiteral(VELMO_BINARY_DIR "/tests/settings/sidebar-logo.png")); // to look at, never kept
    }

    TEST_F(SettingsViewTest, ThePermissionRecheckRunsOnlyWhileTheWindowIsShown)
    {
        SettingsView& settings = makeView();
        // The scheduler's time moves only through advance(), so the exact counts below do not
        // depend on how fast the test runs.
        scheduler.advance(std::chrono::seconds(10));
        EXPECT_EQ(statusCalls, 0) << "nothing is checked before the window shows";
        settings.show();
        EXPECT_EQ(statusCalls, 1) << "one check at show";
        // A check only asks; the allowed state changes when the answer is delivered, which the
        // test does by hand.
        answerStatus(true);
        EXPECT_TRUE(settings.notificationsAllowed());
        scheduler.advance(SettingsView::permissionRecheck);
        EXPECT_EQ(statusCalls, 2);
        answerStatus(false);
        EXPECT_FALSE(settings.notificationsAllowed());
        // Hiding must stop the recheck itself, and 30 further seconds add no call. Showing again
        // checks at once instead of waiting out an interval, which makes the third call.
        settings.hide();
        EXPECT_FALSE(settings.isRechecking());
        scheduler.advance(std::chrono::seconds(30));
        EXPECT_EQ(statusCalls, 2) << "paused while hidden";
        settings.show();
        EXPECT_EQ(statusCalls, 3);
        // The third check is given no answer in this test, yet the next one still comes when its
        // time is up: the recheck does not wait for a reply.
        scheduler.advance(SettingsView::permissionRecheck);
        EXPECT_EQ(statusCalls, 4);
    }

} // namespace
} // namespace velmo::test

namespace velmo::test {
namespace {

    class SettingsBadInputTest : public SettingsFixture { };

    // Stored values of the wrong type or outside their choices show the defaults, and showing the pages writes
    // nothing back: the file stays as it was until the user changes something.
    TEST_F(SettingsBadInputTest, WrongTypesShowDefaultsAndAreNotOverwritten)
    {
        // The bad values must be stored before the model and the view exist, so that both meet
        // them on their first read.
        defaults.setValue(QStringLiteral("appearance"), 5.0);
        defaults.setValue(QStringLiteral("lightGlass"), true);
        defaults.setValue(QStringLiteral("soundVolume"), QStringLiteral("loud"));
        defaults.setValue(QStringLiteral("toastPlacement"), 3.0);
        defaults.setValue(QStringLiteral("soundName"), false);
        defaults.setValue(QStringLiteral("captureSound"), true);
        defaults.setValue(QStringLiteral("shelfEdge"), QStringLiteral("diagonal"));
        // Building the model first puts its own writes into the snapshot. Taken earlier, the
        // snapshot would differ at the end for reasons that have nothing to do with the pages.
        make(); // the model keeps its own bookkeeping in the settings
        QMap<QString, SettingsValue> before;
        for (const QString& key : defaults.keys())
            before.insert(key, *defaults.value(key));

        SettingsView& settings = makeView();
        settings.show();
        EXPECT_EQ(settings.appearance(), QStringLiteral("system"));
        EXPECT_EQ(settings.lightGlass(), QStringLiteral("clear"));
        settings.showSection(SettingsSection::notifications);
        NotificationsPage* page = settings.notificationsPage();
        ASSERT_TRUE(page);
        // The stored false and "loud" are replaced on the page only, by "Pop" and a slider
        // position of 450; the comparison at the end shows that neither default was stored.
        EXPECT_EQ(page->soundMenu()->currentText(), QStringLiteral("Pop"));
        EXPECT_EQ(page->volumeSlider()->value(), 450);
        // Time is moved on so that a write put off through the scheduler would happen before the
        // second snapshot.
        scheduler.advance(std::chrono::seconds(5));
        settings.showSection(SettingsSection::general);

        QMap<QString, SettingsValue> after;
        for (const QString& key : defaults.keys())
            after.insert(key, *defaults.value(key));
        // Comparing the full maps catches a key that was added or removed as well as a changed
        // value or type.
        EXPECT_EQ(after, before);
    }

    // Which of a group of choices is chosen, as assistive technology reads it: each is a radio button, and
    // exactly the chosen one is checked.
    QList<bool> settingsCheckedStates(const QList<QWidget*>& choices)
    {
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a list. A choice without an accessible interface is skipped, which leaves
        // the list too short to equal the expected one.
        QList<bool> states;
        for (QWidget* choice : choices) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(choice);
            EXPECT_TRUE(face);
            if (!face)
                continue;
            EXPECT_EQ(face->role(), QAccessible::RadioButton) << face->text(QAccessible::Name).toStdString();
            states.append(face->state().checked);
        }
        return states;
    }

    TEST_F(SettingsViewTest, TheChosenSectionAndSegmentAreReadAsCheckedByAssistiveTechnology)
    {
        SettingsView& settings = makeView();
        settings.show();
        QList<QWidget*> rows;
        for (SettingsSection section : SettingsSections::shown())
            rows.append(settings.sidebar()->row(section));
        // One entry for each section in sidebar order: index 0 is General and index 8 is Privacy.
        // Comparing all ten also shows that the section left behind is no longer checked.
        QList<bool> expected(10, false);
        expected[0] = true;
        EXPECT_EQ(settingsCheckedStates(rows), expected);
        QTest::mouseClick(settings.sidebar()->row(SettingsSection::privacy), Qt::LeftButton);
        expected.fill(false);
        expected[8] = true;
        EXPECT_EQ(settingsCheckedStates(rows), expected);
        QTest::mouseClick(settings.sidebar()->row(SettingsSection::privacy), Qt::LeftButton);
        EXPECT_EQ(settingsCheckedStates(rows), expected) << "a second press keeps the section chosen";

        settings.showSection(SettingsSection::general);
        SegmentedControl* retention = settings.generalPage()->retentionChoice();
        // The states are read afresh at each call, after every change, from the four segments of
        // the same control.
        const auto segments = [&] {
            QList<QWidget*> all;
            for (int i = 0; i < 4; ++i)
                all.append(retention->segment(i));
            return all;
        };
        EXPECT_EQ(settingsCheckedStates(segments()), QList<bool>({ false, false, true, false })); // 30 days
        // The click goes the whole way round: the model takes 7 days, and the control then checks
        // the segment that matches the model.
        QTest::mouseClick(retention->segment(1), Qt::LeftButton);
        EXPECT_EQ(model->maintenance().retentionDays(), 7);
        EXPECT_EQ(settingsCheckedStates(segments()), QList<bool>({ false, true, false, false }));
        // This change bypasses the page, so the control has to follow the model by itself. It must
        // clear the old choice and not keep 7 days checked or pick the nearest value.
        model->maintenance().setRetentionDays(14); // not one of the choices: none is checked
        EXPECT_EQ(settingsCheckedStates(segments()), QList<bool>({ false, false, false, false }));
    }

} // namespace
} // namespace velmo::test
