// The shelf's key handling with real key events: presses go through the window system to a real window,
// where the key monitor sees them before the search field does.
#include "shelf/keys/ShelfKeys.h"
#include "shelf/keys/ShelfKeyFilter.h"
#include "shelf/strip/DigitBadges.h"
#include "support/FakeScheduler.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmo {
namespace {

    using Command = ShelfKeyAction::Command;
    using test::FakeScheduler;

    // Builds the press from a real QKeyEvent, so that the conversion in ShelfKeyPress::from() is
    // exercised along with the decisions. By default it is a first press with no modifiers and no
    // text; repeat marks one the keyboard sends while the key is held.
    ShelfKeyPress pressOf(
        int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}, bool repeat = false)
    {
        const QKeyEvent event(QEvent::KeyPress, key, mods, text, repeat);
        return ShelfKeyPress::from(event);
    }

    // A shelf window with a search field and a card strip; the rest of the shelf's state is plain data that
    // the performed actions change as the shelf would.
    class ShelfKeysFixture : public ::testing::Test, public ShelfKeyHost {
    protected:
        // What the filter asks before it decides on a key; a test sets the flag to play something
        // else that owns the keyboard.
        bool keyboardTaken() const override { return taken; }
        ShelfKeyContext keyContext() const override
        {
            // The two search facts are read from the live widgets for every key, so a value a test
            // writes into state.typing or state.searchHasText is overwritten here. To be typing, a
            // test has to focus the field.
            ShelfKeyContext c = state;
            c.typing = ShelfKeyFilter::editsText(&window);
            c.searchHasText = !search->text().isEmpty();
            return c;
        }

        ShelfKeysFixture()
        {
            // The window owns the layout, the field and the strip, so the plain pointers to them
            // need no deleting.
            auto* layout = new QVBoxLayout(&window);
            search = new QLineEdit(&window);
            strip = new QWidget(&window);
            // A plain QWidget takes no focus by default. The strip needs it, because the tests
            // move the keys back and forth between it and the field.
            strip->setFocusPolicy(Qt::StrongFocus);
            strip->setMinimumSize(200, 100);
            layout->addWidget(search);
            layout->addWidget(strip);
            // Closes the loop: a chosen action changes the state, and the next key is decided on
            // that changed state. With the window as context object, the connection ends when the
            // window is destroyed.
            QObject::connect(
                &filter, &ShelfKeyFilter::actionChosen, &window, [this](const ShelfKeyAction& a) { perform(a); });
            QObject::connect(&filter, &ShelfKeyFilter::commandChanged, &window, [this](bool down) {
                // The context is, in order: the window has the keys, text is being edited, the
                // shelf is leaving, and the number of selected cards. The shelf is not leaving in
                // any of the fixture's tests, hence the constant false.
                badges.commandChanged(
                    down, { window.isActiveWindow(), ShelfKeyFilter::editsText(&window), false, state.selectedCount });
            });
            QObject::connect(
                &badges, &DigitBadges::showingChanged, &window, [this](bool on) { badgeChanges.append(on); });
            // The state most tests start from: three items, one of them selected and focused, on a
            // bottom shelf with the search box closed.
            state.itemCount = 3;
            state.selectedCount = 1;
            state.hasFocus = state.hasFocusedItem = true;
            state.layoutEdge = ShelfEdge::bottom;
        }

        void SetUp() override
        {
            window.show();
            window.activateWindow();
            // Keys and focus need an active window, so a test stops here if the window system
            // doesn't grant it.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            // Puts the keys on the strip, so that a test starts out of the search field and
            // letters count as the start of a search.
            strip->setFocus();
            // windowHandle() is null until the native window exists, so watching can begin only
            // after show().
            filter.watch(window.windowHandle());
        }

        void perform(const ShelfKeyAction& a)
        {
            // Recorded before it is carried out. click() and repeat() learn from this list what a
            // key did.
            performed.append(a);
            switch (a.command) {
            case Command::closeBubble:
            case Command::closePreview:
                // Closing the bubble and closing the preview are two commands for different keys,
                // but both leave the bubble closed.
                state.bubbleOpen = false;
                break;
            case Command::clearSearch:
                search->clear();
                break;
            case Command::narrowSelection:
                state.selectedCount = 1;
                break;
            case Command::collapseSearch:
                // Handing the focus to the strip is what ends typing, since keyContext() looks at
                // where the focus is.
                strip->setFocus();
                state.searchExpanded = false;
                break;
            case Command::search:
                state.searchExpanded = true;
                search->setFocus();
                break;
            case Command::typeToSearch:
                state.searchExpanded = true;
                search->setFocus();
                // The key that starts a search does not reach the field by itself, so its text is
                // added here. Anything already in the field is kept.
                search->setText(search->text() + a.text);
                // Puts the cursor at the end with nothing selected, so that the next letter is
                // appended and does not replace the text.
                search->end(false);
                break;
            // The other commands are only recorded; they change nothing that a later key depends
            // on.
            default:
                break;
            }
        }

        // Presses and releases a key in the shelf window; the command of the press, or pass.
        Command click(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
        {
            // A key that passes adds nothing to the list, which is how it is told from one that
            // was swallowed: that one is recorded with the command none.
            const qsizetype before = performed.size();
            QTest::keyClick(window.windowHandle(), key, mods);
            return performed.size() > before ? performed.last().command : Command::pass;
        }
        // A press the keyboard repeats while the key is held.
        Command repeat(Qt::Key key)
        {
            const qsizetype before = performed.size();
            // keyClick() cannot mark a key as repeated, so both events are sent by hand with the
            // repeat flag set.
            QTest::simulateEvent(window.windowHandle(), true, key, Qt::NoModifier, QString(), true);
            QTest::simulateEvent(window.windowHandle(), false, key, Qt::NoModifier, QString(), true);
            return performed.size() > before ? performed.last().command : Command::pass;
        }

        // Members are built in the order they are declared: the clock comes first because the keys
        // and the badges take it, and the keys come before the filter that uses them.
        FakeScheduler clock;
        ShelfKeys keys { clock };
        ShelfKeyFilter filter { keys, *this };
        bool taken = false;
        DigitBadges badges { clock };
        QWidget window;
        QLineEdit* search;
        QWidget* strip;
        ShelfKeyContext state;
        QList<ShelfKeyAction> performed;
        // The history of changes, not the present state: shown once and hidden again reads true,
        // false.
        QList<bool> badgeChanges;
    };

    TEST_F(ShelfKeysFixture, EscapeStepsThroughTheChainAndHidesOnlyASecondAfterNarrowing)
    {
        ASSERT_EQ(click(Qt::Key_X), Command::typeToSearch);
        ASSERT_EQ(search->text(), "x");
        ASSERT_TRUE(search->hasFocus());
        // With text in the focused field, a bubble open and two cards selected, every stage of the
        // chain has something to undo, so the order in which they are undone shows.
        state.bubbleOpen = true;
        state.selectedCount = 2;
        const struct {
            // Time that passes before the press, counted from the previous one.
            std::chrono::milliseconds wait;
            Command command;
        } steps[] = {
            { 0ms, Command::closeBubble },
            { 0ms, Command::clearSearch },
            { 0ms, Command::narrowSelection },
            { 0ms, Command::collapseSearch }, // a bottom shelf folds its search box
            { 999ms, Command::none }, // within a second of the narrowing
            { 1ms, Command::hide },
        };
        // The narrowing happens on the third press and the next press follows with no wait. At 999
        // ms Escape is swallowed; 1 ms later the second is over and it hides. The swallowed press
        // does not start the second again, or the last one would be swallowed too.
        for (const auto& step : steps) {
            clock.advance(step.wait);
            EXPECT_EQ(click(Qt::Key_Escape), step.command) << int(step.command);
        }
        EXPECT_TRUE(strip->hasFocus()) << "folding the search box gives the strip the keys";
    }

    TEST_F(ShelfKeysFixture, HeldEscapeNeverHidesAndSideShelvesKeepAnIdleSearchBoxOpen)
    {
        // A repeated Escape is swallowed, not passed on, even with nothing left to close. Holding
        // the key to close a bubble therefore cannot run on into hiding the shelf; that takes a
        // fresh press.
        EXPECT_EQ(repeat(Qt::Key_Escape), Command::none);
        EXPECT_EQ(click(Qt::Key_Escape), Command::hide);

        state.layoutEdge = ShelfEdge::left;
        state.searchExpanded = true;
        // On a side shelf an open search box is the normal state, so Escape folds it only while it
        // has the focus and otherwise goes straight to hiding.
        EXPECT_EQ(click(Qt::Key_Escape), Command::hide) << "the box is open but not being edited";
        search->setFocus();
        EXPECT_EQ(click(Qt::Key_Escape), Command::collapseSearch) << "being edited";
        // Performing collapseSearch cleared this flag and moved the focus to the strip, so the box
        // has to be marked open again.
        state.searchExpanded = true;
        // Without an edge the shelf is not treated as a side shelf: the open box is collapsed
        // although the focus is on the strip.
        state.layoutEdge.reset();
        EXPECT_EQ(click(Qt::Key_Escape), Command::collapseSearch) << "before the first layout";
    }

    TEST_F(ShelfKeysFixture, WhileTypingOnlySearchCopyAndQuickPasteAct)
    {
        // The first letter starts the search through an action; from then on the field has the
        // focus and the letters b and c pass through to it.
        ASSERT_EQ(click(Qt::Key_A), Command::typeToSearch);
        QTest::keyClick(window.windowHandle(), 'b');
        QTest::keyClick(window.windowHandle(), 'c');
        ASSERT_EQ(search->text(), "abc") << "further letters go into the field";
        // Pass means the key goes on to the field, which has its own use for many of these: Ctrl+A
        // selects its text and Left moves its cursor. Outside the field the same keys select all
        // cards, save one or paste in sequence.
        const struct {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            Command command;
        } cases[] = {
            { "Ctrl+A", Qt::Key_A, Qt::ControlModifier, Command::pass },
            { "Tab", Qt::Key_Tab, Qt::NoModifier, Command::pass },
            { "Left", Qt::Key_Left, Qt::NoModifier, Command::pass },
            { "Shift+Right", Qt::Key_Right, Qt::ShiftModifier, Command::pass },
            { "Ctrl+Shift+V", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, Command::pass },
            { "Ctrl+S", Qt::Key_S, Qt::ControlModifier, Command::pass },
            { "Ctrl+C", Qt::Key_C, Qt::ControlModifier, Command::pass },
            { "Ctrl+F", Qt::Key_F, Qt::ControlModifier, Command::search },
            { "Return", Qt::Key_Return, Qt::NoModifier, Command::copy },
            { "Shift+Return", Qt::Key_Return, Qt::ShiftModifier, Command::copy },
            { "Ctrl+1", Qt::Key_1, Qt::ControlModifier, Command::quickPaste },
        };
        for (const auto& c : cases) {
            search->setFocus(); // Tab moves the focus on
            EXPECT_EQ(click(c.key, c.mods), c.command) << c.name;
        }
        // Only keys that acted are recorded, and the last three are Return, Shift+Return and
        // Ctrl+1. The second from the end is therefore Shift+Return.
        EXPECT_TRUE(performed.at(performed.size() - 2).plain) << "Shift+Return copies as plain text";

        // The delete binding deletes a character in the field, not the card.
        search->end(false);
        // With the cursor at the end and nothing selected, Backspace removes just the c. Outside
        // the field the same key asks to delete the card.
        EXPECT_EQ(click(Qt::Key_Backspace), Command::pass);
        EXPECT_EQ(search->text(), "ab");
    }

    TEST_F(ShelfKeysFixture, QuickPasteTakesLoadedPositionsOnly)
    {
        EXPECT_EQ(click(Qt::Key_5, Qt::ControlModifier), Command::pass) << "only three items";
        ASSERT_EQ(click(Qt::Key_3, Qt::ControlModifier), Command::quickPaste);
        // The step counts from zero: Ctrl+3 is position 2, the last of the three loaded items, and
        // Ctrl+5 would be position 4, which is past the end.
        EXPECT_EQ(performed.last().step, 2);
        EXPECT_FALSE(performed.last().plain);
        EXPECT_TRUE(performed.last().paste);
        ASSERT_EQ(click(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier), Command::quickPaste);
        EXPECT_EQ(performed.last().step, 1);
        // Shift adds plain text and leaves the position alone.
        EXPECT_TRUE(performed.last().plain);

        // The X server reports Ctrl+Shift+2 as the shifted symbol of a US keyboard.
        const ShelfKeyAction at = keys.handle(pressOf(Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier), state);
        EXPECT_EQ(at.command, Command::quickPaste);
        // The symbol is turned back into its digit: @ stands above the 2, which is position 1.
        EXPECT_EQ(at.step, 1);
        EXPECT_EQ(
            keys.handle(pressOf(Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier), state).command, Command::pass)
            << "the keypad does not quick-paste";
    }

    TEST_F(ShelfKeysFixture, LettersStartASearchAndOtherKeysPass)
    {
        // A hyphen is a printable character but neither a letter nor a digit, so it must not open
        // the search.
        ASSERT_EQ(click(Qt::Key_Minus), Command::pass);
        EXPECT_TRUE(search->text().isEmpty());
        EXPECT_FALSE(search->hasFocus()) << "the hyphen does nothing";
        EXPECT_EQ(click(Qt::Key_F13), Command::pass);
        EXPECT_EQ(click(Qt::Key_VolumeUp), Command::pass);
        // With Ctrl+Alt or Meta held, a letter is a shortcut for something else and not the start
        // of a search.
        EXPECT_EQ(click(Qt::Key_X, Qt::ControlModifier | Qt::AltModifier), Command::pass);
        EXPECT_EQ(click(Qt::Key_X, Qt::MetaModifier), Command::pass);
        // The presses above must leave no action behind, not even a swallowed one.
        EXPECT_TRUE(performed.isEmpty());

        ASSERT_EQ(click(Qt::Key_X), Command::typeToSearch);
        EXPECT_EQ(search->text(), "x");
        EXPECT_TRUE(search->hasFocus());
        // The cursor stands behind the letter, so that typing simply goes on.
        EXPECT_EQ(search->cursorPosition(), 1);

        // Any letter or digit of any script starts a search, with the case typed.
        EXPECT_EQ(keys.handle(pressOf(Qt::Key_X, Qt::ShiftModifier, "X"), {}).text, "X");
        // These presses are decided with an empty context, so a search starts even with no items
        // and no focus. The text comes from the event and not from the key code, which is how
        // accents and capitals survive.
        EXPECT_EQ(keys.handle(pressOf(Qt::Key_Eacute, Qt::NoModifier, "é"), {}).command, Command::typeToSearch);
        // A digit without Ctrl is typed text; with Ctrl it would be a quick paste.
        EXPECT_EQ(keys.handle(pressOf(Qt::Key_7, Qt::NoModifier, "7"), {}).command, Command::typeToSearch);
        EXPECT_EQ(keys.handle(pressOf(Qt::Key_Period, Qt::NoModifier, "."), {}).command, Command::pass);
    }

    TEST_F(ShelfKeysFixture, HeldReturnCopiesOnceWhileHeldArrowsKeepMoving)
    {
        EXPECT_EQ(click(Qt::Key_Return), Command::copy);
        // A repeated Return is swallowed, or holding the key would copy and paste the card over
        // and over.
        EXPECT_EQ(repeat(Qt::Key_Return), Command::none);
        // Moving the focus is meant to go on while the arrow is held, so repeats of it are let
        // through.
        EXPECT_EQ(repeat(Qt::Key_Right), Command::moveFocus);
        EXPECT_EQ(repeat(Qt::Key_Right), Command::moveFocus);
        EXPECT_EQ(repeat(Qt::Key_Space), Command::none) << "a held Space must not flicker the preview";
    }

    TEST_F(ShelfKeysFixture, BadgesShowAfterCtrlIsHeldAlone)
    {
        QTest::keyPress(window.windowHandle(), Qt::Key_Control);
        // The badges are due after 220 ms: one millisecond less shows nothing, the next one brings
        // them up.
        clock.advance(219ms);
        EXPECT_TRUE(badgeChanges.isEmpty());
        clock.advance(1ms);
        EXPECT_EQ(badgeChanges, (QList<bool> { true }));
        // Letting go hides them at once, with no delay on the clock.
        QTest::keyRelease(window.windowHandle(), Qt::Key_Control);
        EXPECT_EQ(badgeChanges, (QList<bool> { true, false }));
        badgeChanges.clear();

        // A quick Ctrl+digit, Ctrl with Shift and Ctrl with two cards selected show none.
        click(Qt::Key_1, Qt::ControlModifier);
        QTest::keyPress(window.windowHandle(), Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
        // A full second is far more than the delay, so badges that were still waiting would have
        // appeared by now.
        clock.advance(1s);
        QTest::keyRelease(window.windowHandle(), Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
        // With two cards selected, not even Ctrl held alone brings up the badges.
        state.selectedCount = 2;
        QTest::keyPress(window.windowHandle(), Qt::Key_Control);
        clock.advance(1s);
        QTest::keyRelease(window.windowHandle(), Qt::Key_Control);
        EXPECT_TRUE(badgeChanges.isEmpty());
        // No badges shown is not enough: a timer left on the clock could still bring them up after
        // the test.
        EXPECT_EQ(clock.pendingCount(), 0u);
    }

    TEST(DigitBadgesTest, ShowingBadgesGoWhenTheShelfChanges)
    {
        FakeScheduler clock;
        DigitBadges badges(clock);
        // The one context that allows badges: the window has the keys, nothing is edited, the
        // shelf stays and a single card is selected.
        const DigitBadges::Context open { true, false, false, 1 };
        badges.commandChanged(true, open);
        clock.advance(DigitBadges::delay);
        ASSERT_TRUE(badges.showing());
        // Every entry differs from the open context in one field only and keeps Ctrl down, so the
        // badges can only have gone because of that field.
        const struct {
            const char* name;
            bool down;
            DigitBadges::Context context;
        } ends[] = {
            { "the selection grew to two", true, { true, false, false, 2 } },
            { "editing began", true, { true, true, false, 1 } },
            { "the shelf is leaving", true, { true, false, true, 1 } },
            { "the window lost the keys", true, { false, false, false, 1 } },
        };
        for (const auto& end : ends) {
            // Brings the badges up again after the previous entry took them down.
            badges.commandChanged(true, open);
            clock.advance(DigitBadges::delay);
            ASSERT_TRUE(badges.showing()) << end.name;
            badges.commandChanged(end.down, end.context);
            EXPECT_FALSE(badges.showing()) << end.name;
            // Once taken down they must stay down: a wait started by the same call would show them
            // again within this second.
            clock.advance(1s);
            EXPECT_FALSE(badges.showing()) << end.name;
        }
        // With two selected the wait is not even started, so there is nothing that could show
        // later.
        badges.commandChanged(true, { true, false, false, 2 });
        EXPECT_FALSE(badges.pending()) << "never with two selected";
    }

    TEST_F(ShelfKeysFixture, KeysPassWhileSomethingElseOwnsTheKeyboard)
    {
        taken = true;
        // Even Escape goes past the shelf here and is not recorded, so whatever owns the keyboard
        // gets it first.
        EXPECT_EQ(click(Qt::Key_Escape), Command::pass);
        EXPECT_EQ(click(Qt::Key_X), Command::pass);
        taken = false;
        // The same key acts again as soon as the keyboard is free; the passed Escape left no trace
        // in the rules.
        EXPECT_EQ(click(Qt::Key_Escape), Command::hide);
    }

    // The remaining rules, decided on real key events without a window.
    struct DecisionCase {
        // Printed when a row fails, since the rows share one expectation.
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        ShelfKeyContext context;
        // Compared as a whole, so a wrong step, offset or paste flag fails a row even when its
        // command is right.
        ShelfKeyAction action;
    };

    // Starts from the same state as the fixture, with three items, one selected and focused, on a
    // bottom shelf, and lets the caller change what its case is about. The other fields keep their
    // defaults.
    ShelfKeyContext with(std::function<void(ShelfKeyContext&)> change)
    {
        ShelfKeyContext c;
        c.itemCount = 3;
        c.selectedCount = 1;
        c.hasFocus = c.hasFocusedItem = true;
        c.layoutEdge = ShelfEdge::bottom;
        change(c);
        return c;
    }

    // Fills in what most rows need. Paste, plain, text and offset keep their defaults, so a row
    // built from this also states that they are not set; rows that do expect them use the prepared
    // actions below.
    ShelfKeyAction expect(Command command, int step = 0, bool extend = false)
    {
        ShelfKeyAction a;
        a.command = command;
        a.step = step;
        a.extend = extend;
        return a;
    }

    TEST(ShelfKeysTest, DecisionsFollowTheirOrder)
    {
        const auto plain = with([](ShelfKeyContext&) {});
        // Whatever goes on inside a bubble needs the bubble to be open, so these contexts set both
        // flags together, as the shelf would have them.
        const auto editing = with([](ShelfKeyContext& c) { c.bubbleEditing = c.bubbleOpen = true; });
        const auto textSelected = with([](ShelfKeyContext& c) { c.bubbleTextSelected = c.bubbleOpen = true; });
        const auto page = with([](ShelfKeyContext& c) { c.bubblePageFocused = c.bubbleOpen = true; });
        const auto pageField
            = with([](ShelfKeyContext& c) { c.bubblePageFocused = c.bubblePageEditing = c.bubbleOpen = true; });
        const auto picking = with([](ShelfKeyContext& c) { c.bubblePicking = c.bubbleOpen = true; });
        const auto two = with([](ShelfKeyContext& c) { c.selectedCount = 2; });
        const auto board = with([](ShelfKeyContext& c) { c.onBoard = true; });
        // The right edge stands for both side shelves: there the list runs downwards, so Up and
        // Down move the focus.
        const auto side = with([](ShelfKeyContext& c) { c.layoutEdge = ShelfEdge::right; });
        // The card stays selected here; only the focus is gone.
        const auto unfocused = with([](ShelfKeyContext& c) { c.hasFocus = c.hasFocusedItem = false; });
        const auto bubble = with([](ShelfKeyContext& c) { c.bubbleOpen = true; });
        const auto inBubble = with([](ShelfKeyContext& c) { c.bubbleFocused = c.bubbleOpen = true; });
        const auto onBubbleButton
            = with([](ShelfKeyContext& c) { c.bubbleFocused = c.bubbleButtonFocused = c.bubbleOpen = true; });
        const auto typing = with([](ShelfKeyContext& c) { c.typing = true; });
        // The start button belongs to an empty list, so there are no items and no focused one
        // while it has the keyboard.
        const auto onStart = with([](ShelfKeyContext& c) {
            c.startButtonFocused = true;
            c.hasFocus = c.hasFocusedItem = false;
            c.itemCount = 0;
        });
        ShelfKeyAction nudgeLeft = expect(Command::nudgePicker);
        // The pointer moves by one unit per press. Coordinates grow downwards, so up is (0, -1).
        nudgeLeft.offset = QPoint(-1, 0);
        ShelfKeyAction nudgeUp = expect(Command::nudgePicker);
        nudgeUp.offset = QPoint(0, -1);
        // Ctrl+C copies and stops there, while Return copies and pastes, so the two actions differ
        // only in the paste flag.
        ShelfKeyAction copyOnly = expect(Command::copy);
        ShelfKeyAction copyPaste = expect(Command::copy);
        copyPaste.paste = true;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

        // The order shows where one key meets several rules. Return goes to the text of an editing
        // bubble, to a live page, or to a focused bubble button or start button; it picks a colour
        // during picking; and only when none of these claims it does it copy and paste the card.
        const DecisionCase cases[] = {
            { "editing bubble: Escape ends editing", Qt::Key_Escape, {}, {}, editing,
                expect(Command::stopBubbleEditing) },
            { "editing bubble: keys go to its text", Qt::Key_Return, {}, {}, editing, expect(Command::pass) },
            { "editing bubble: even Ctrl+digits", Qt::Key_1, ctrl, "1", editing, expect(Command::pass) },
            { "Ctrl+C with bubble text selected copies that text", Qt::Key_C, ctrl, "c", textSelected,
                expect(Command::pass) },
            { "Ctrl+C copies the focused card", Qt::Key_C, ctrl, "c", plain, copyOnly },
            { "live page: Escape closes the bubble", Qt::Key_Escape, {}, {}, page, expect(Command::closeBubble) },
            { "live page: Space closes the bubble", Qt::Key_Space, {}, " ", page, expect(Command::closeBubble) },
            { "live page field: Space types", Qt::Key_Space, {}, " ", pageField, expect(Command::pass) },
            { "live page: other keys go to the page", Qt::Key_Return, {}, {}, page, expect(Command::pass) },
            { "eyedropper: Return picks", Qt::Key_Return, {}, {}, picking, expect(Command::pickAtPointer) },
            { "eyedropper: Enter picks", Qt::Key_Enter, Qt::KeypadModifier, {}, picking,
                expect(Command::pickAtPointer) },
            { "eyedropper: Escape stops", Qt::Key_Escape, {}, {}, picking, expect(Command::stopPicking) },
            { "eyedropper: arrows nudge", Qt::Key_Left, {}, {}, picking, nudgeLeft },
            { "eyedropper: up nudges up", Qt::Key_Up, {}, {}, picking, nudgeUp },
            { "eyedropper: other keys go on", Qt::Key_S, ctrl, "s", picking, expect(Command::toggleSaved) },
            { "Ctrl+comma opens settings", Qt::Key_Comma, ctrl, ",", plain, expect(Command::openSettings) },
            { "Ctrl+Shift+comma too", Qt::Key_Less, ctrlShift, "<", plain, expect(Command::openSettings) },
            { "Ctrl+Q quits", Qt::Key_Q, ctrl, "q", plain, expect(Command::quit) },
            { "Ctrl+Shift+V pastes in sequence", Qt::Key_V, ctrlShift, "V", plain, expect(Command::pasteInSequence) },
            { "Ctrl+Shift+M with two selected", Qt::Key_M, ctrlShift, "M", two, expect(Command::selectionMoodboard) },
            { "Ctrl+Shift+M on a pinboard", Qt::Key_M, ctrlShift, "M", board, expect(Command::boardMoodboard) },
            { "Ctrl+Shift+M with one on All beeps", Qt::Key_M, ctrlShift, "M", plain, expect(Command::beep) },
            { "Ctrl+A selects all", Qt::Key_A, ctrl, "a", plain, expect(Command::selectAll) },
            { "Ctrl+[ steps back", Qt::Key_BracketLeft, ctrl, "[", plain, expect(Command::stepTab, -1) },
            { "Ctrl+] steps on", Qt::Key_BracketRight, ctrl, "]", plain, expect(Command::stepTab, 1) },
            { "Tab steps on", Qt::Key_Tab, {}, "\t", plain, expect(Command::stepTab, 1) },
            { "Shift+Tab steps back", Qt::Key_Backtab, Qt::ShiftModifier, {}, plain, expect(Command::stepTab, -1) },
            { "Ctrl+O opens the focused item", Qt::Key_O, ctrl, "o", plain, expect(Command::open) },
            { "Ctrl+O without one goes on", Qt::Key_O, ctrl, "o", unfocused, expect(Command::pass) },
            { "Shift+Left extends", Qt::Key_Left, Qt::ShiftModifier, {}, plain, expect(Command::moveFocus, -1, true) },
            { "Left moves", Qt::Key_Left, {}, {}, plain, expect(Command::moveFocus, -1) },
            { "Down on a side shelf moves", Qt::Key_Down, {}, {}, side, expect(Command::moveFocus, 1) },
            { "Shift+Up on a side shelf extends", Qt::Key_Up, Qt::ShiftModifier, {}, side,
                expect(Command::moveFocus, -1, true) },
            { "Down on a bottom shelf passes", Qt::Key_Down, {}, {}, plain, expect(Command::pass) },
            { "Space previews the focused item", Qt::Key_Space, {}, " ", plain, expect(Command::showPreview) },
            { "Space closes an open preview", Qt::Key_Space, {}, " ", bubble, expect(Command::closePreview) },
            { "Space without a focused item", Qt::Key_Space, {}, " ", unfocused, expect(Command::none) },
            { "Return copies and pastes", Qt::Key_Return, {}, "\r", plain, copyPaste },
            { "Ctrl+S saves", Qt::Key_S, ctrl, "s", plain, expect(Command::toggleSaved) },
            { "Backspace asks to delete", Qt::Key_Backspace, {}, {}, plain, expect(Command::confirmDelete) },
            { "Delete asks too", Qt::Key_Delete, {}, {}, plain, expect(Command::confirmDelete) },
            { "Ctrl+F searches", Qt::Key_F, ctrl, "f", plain, expect(Command::search) },
            // The keys that reach what the mouse reaches.
            { "Shift+F10 opens the card's menu", Qt::Key_F10, Qt::ShiftModifier, {}, plain, expect(Command::itemMenu) },
            { "the Menu key opens it too", Qt::Key_Menu, {}, {}, plain, expect(Command::itemMenu) },
            { "Shift+F10 without a focused item", Qt::Key_F10, Qt::ShiftModifier, {}, unfocused,
                expect(Command::none) },
            { "Shift+F10 in the search field is the field's", Qt::Key_F10, Qt::ShiftModifier, {}, typing,
                expect(Command::pass) },
            { "F10 opens the Velmo menu", Qt::Key_F10, {}, {}, plain, expect(Command::appMenu) },
            { "Ctrl+N makes a pinboard", Qt::Key_N, ctrl, "n", plain, expect(Command::newBoard) },
            { "Ctrl+/ shows the key guide", Qt::Key_Slash, ctrl, "/", plain, expect(Command::toggleGuide) },
            { "Ctrl+Shift+F opens the filters", Qt::Key_F, ctrlShift, "F", plain, expect(Command::filters) },
            { "... also while typing", Qt::Key_F, ctrlShift, "F", typing, expect(Command::filters) },
            { "Ctrl+Shift+B shows saved items", Qt::Key_B, ctrlShift, "B", plain, expect(Command::savedOnly) },
            { "Ctrl+Shift+I picks a colour", Qt::Key_I, ctrlShift, "I", plain, expect(Command::pickScreenColour) },
            // The bubble holding the keyboard keeps Tab, the arrows and the page keys.
            { "bubble: Tab walks its buttons", Qt::Key_Tab, {}, "\t", inBubble, expect(Command::pass) },
            { "bubble: Shift+Tab walks back", Qt::Key_Backtab, Qt::ShiftModifier, {}, inBubble, expect(Command::pass) },
            { "bubble: Page Down scrolls", Qt::Key_PageDown, {}, {}, inBubble, expect(Command::pass) },
            { "bubble: Down scrolls", Qt::Key_Down, {}, {}, inBubble, expect(Command::pass) },
            { "bubble: Left still moves the focus", Qt::Key_Left, {}, {}, inBubble, expect(Command::moveFocus, -1) },
            { "bubble: Return on its text copies", Qt::Key_Return, {}, "\r", inBubble, copyPaste },
            { "bubble: Return on a button presses it", Qt::Key_Return, {}, "\r", onBubbleButton,
                expect(Command::pass) },
            { "bubble: Escape closes it", Qt::Key_Escape, {}, {}, inBubble, expect(Command::closeBubble) },
            { "bubble: Space closes it", Qt::Key_Space, {}, " ", onBubbleButton, expect(Command::closePreview) },
            // An empty list's start button with the keyboard: Return, Enter and Space press it; Tab still
            // steps through the tabs and Escape hides the shelf.
            { "start button: Return presses it", Qt::Key_Return, {}, "\r", onStart, expect(Command::pass) },
            { "start button: Enter presses it", Qt::Key_Enter, Qt::KeypadModifier, "\r", onStart,
                expect(Command::pass) },
            { "start button: Space presses it", Qt::Key_Space, {}, " ", onStart, expect(Command::pass) },
            { "start button: Tab steps on", Qt::Key_Tab, {}, "\t", onStart, expect(Command::stepTab, 1) },
            { "start button: Escape hides", Qt::Key_Escape, {}, {}, onStart, expect(Command::hide) },
            { "Escape with two selected and no focus", Qt::Key_Escape, {}, {}, with([](ShelfKeyContext& c) {
                 // Two selected cards without a focus are neither narrowed, since there is no card
                 // to narrow to, nor ignored: the key is swallowed, so the shelf does not hide
                 // while several cards are selected.
                 c.selectedCount = 2;
                 c.hasFocus = false;
             }),
                expect(Command::none) },
        };
        for (const DecisionCase& c : cases) {
            // A new clock and new rules for every row, so that the pause after a narrowing or
            // anything else remembered from one row cannot change the next.
            FakeScheduler clock;
            ShelfKeys keys(clock);
            EXPECT_EQ(keys.handle(pressOf(c.key, c.mods, c.text), c.context), c.action) << c.name;
        }
    }

    TEST(ShelfKeysTest, FixedShortcutsComeBeforeTheUsersBindings)
    {
        FakeScheduler clock;
        // The user put Search on Ctrl+A, Next on Tab, Save on Shift+Right and Copy on Ctrl+Q.
        ShelfKeys keys(clock, [](ShortcutAction action) {
            // Answers for the user's settings. Actions that are not listed keep their default
            // shortcut, so just these five bindings differ from an ordinary setup.
            switch (action) {
            case ShortcutAction::search:
                return KeyShortcut { 0, KeyShortcut::command, "A" };
            case ShortcutAction::next:
                return KeyShortcut { 48, 0, "Tab" };
            case ShortcutAction::save:
                return KeyShortcut { 124, KeyShortcut::shift, "→" };
            case ShortcutAction::copy:
                return KeyShortcut { 12, KeyShortcut::command, "Q" };
            case ShortcutAction::preview:
                // A letter without modifiers would normally start a search, which makes it the
                // test for a binding against typing.
                return KeyShortcut { 17, 0, "T" };
            default:
                return ShortcutActions::defaultShortcut(action);
            }
        });
        const ShelfKeyContext c = with([](ShelfKeyContext&) {});
        // For these four presses the binding and the fixed rule disagree, so the result shows
        // which was asked first: Ctrl+A would give a search if the user's choice came before
        // selecting all.
        EXPECT_EQ(keys.handle(pressOf(Qt::Key_A, Qt::ControlModifier, "a"), c).command, Command::selectAll);
        EXPECT_EQ(keys.handle(pressOf(Qt::Key_Tab, {}, "\t"), c).command, Command::stepTab);
        // Shift with an arrow extends the selection whatever the user has put on it, so Save
        // cannot be reached this way.
        EXPECT_EQ(keys.handle(pressOf(Qt::Key_Right, Qt::ShiftModifier), c).command, Command::moveFocus);
        EXPECT_EQ(keys.handle(pressOf(Qt::Key_Q, Qt::ControlModifier, "q"), c).command, Command::quit);
        // A binding on a letter wins over type-to-search, and the default Space no longer previews.
        EXPECT_EQ(keys.handle(pressOf(Qt::Key_T, {}, "t"), c).command, Command::showPreview);
        // Preview has moved to T, so nothing claims Space any more. A space is no letter or digit
        // either, so it starts no search and passes.
        EXPECT_EQ(keys.handle(pressOf(Qt::Key_Space, {}, " "), c).command, Command::pass);
    }

} // namespace
} // namespace velmo
