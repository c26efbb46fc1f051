/*
 * Exercises how shortcuts are validated, stored, recorded from key presses and claimed as a
 * desktop-wide hot key, with fakes in place of the settings file and the desktop. Bindings are
 * read from the store when a ShortcutPreferences is built, so a second object over the same store
 * plays the part of the next launch. An assignment passes through validation, then the
 * registerGlobal callback if it concerns the open action, then the store, and a failure at one
 * step keeps the earlier bindings. Recording puts key presses in front of that same path,
 * suspending the hot key first and taking it again at the end. The last group connects the
 * callback to a real GlobalShortcut over a fake service, where the order of register and
 * unregister calls can be seen.
 */
#include "app/prefs/ShortcutPreferences.h"
#include "app/services/GlobalShortcut.h"

#include "support/FakeHotKeyService.h"
#include "support/FakeSettingsStore.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::FakeHotKeyService;
using velmo::test::FakeSettingsStore;

namespace {

// These names follow the stored masks, not Linux keycaps: kCommand is displayed as Ctrl and
// kControl as Super. A case meant to test Ctrl+K therefore needs kCommand.
constexpr quint64 kShift = KeyShortcut::shift;
constexpr quint64 kControl = KeyShortcut::control;
constexpr quint64 kOption = KeyShortcut::option;
constexpr quint64 kCommand = KeyShortcut::command;

// Fills in the table's name when no name is given, so shortcut(40, kCommand) carries "K" while
// shortcut(1, kCommand, "x") keeps "x". An empty name cannot be made through this helper; a case
// that needs one builds the KeyShortcut directly.
KeyShortcut shortcut(quint16 code, quint64 mods, const QString& key = {})
{
    return KeyShortcut { code, mods, key.isEmpty() ? KeyShortcut::keyName(code) : key };
}

// GoogleTest builds a new fixture for each test, so bindings written by one test never reach
// another. Within a test the store outlives the preferences objects made over it, which is what
// lets a test write with one and read with the next.
class ShortcutPreferencesTest : public ::testing::Test {
protected:
    // Takes the value without checking that there is one, so call it only after something has been
    // stored as data under the key.
    QString stored() const { return QString::fromUtf8(store.dataValue(ShortcutPreferences::storageKey).value()); }

    FakeSettingsStore store;
};

TEST_F(ShortcutPreferencesTest, NothingStoredGivesTheNineDefaultsShownTheLinuxWay)
{
    ShortcutPreferences prefs(store);
    ASSERT_EQ(prefs.bindings().size(), 9);
    // Falling back to defaults must not write them: a stored default would look like a choice made
    // by the user.
    EXPECT_TRUE(store.writes.isEmpty());
    // 0xA0000 is the Option and Shift bits together, 655360 in decimal, which is the number that
    // appears in the stored JSON.
    EXPECT_EQ(prefs[ShortcutAction::open], (KeyShortcut { 49, 0xA0000, QStringLiteral("Space") }));

    const std::pair<ShortcutAction, const char*> shown[] = {
        { ShortcutAction::open, "Alt+Shift+Space" },
        { ShortcutAction::search, "Ctrl+F" },
        { ShortcutAction::previous, "←" },
        { ShortcutAction::next, "→" },
        { ShortcutAction::preview, "Space" },
        { ShortcutAction::copy, "↵" },
        { ShortcutAction::plainCopy, "Shift+↵" },
        { ShortcutAction::save, "Ctrl+S" },
        { ShortcutAction::deleteItem, "⌫" },
    };
    for (const auto& [action, text] : shown)
        EXPECT_EQ(prefs[action].display(), QString::fromUtf8(text)) << ShortcutActions::rawValue(action).toStdString();
    EXPECT_EQ(ShortcutActions::fallbackHotKey().display(), QStringLiteral("Ctrl+Shift+Space"));
    // Every modifier, in the Linux order; Escape and forward delete as Linux keycaps show them.
    EXPECT_EQ(shortcut(40, kShift | kCommand | kOption | kControl).display(), QStringLiteral("Ctrl+Alt+Shift+Super+K"));
    // The displayed text is not simply the key's name. Code 53 is named "Esc" but displayed as ⎋,
    // and code 117 is named ⌦ but displayed as "Del".
    EXPECT_EQ(shortcut(53, 0).display(), QStringLiteral("⎋"));
    EXPECT_EQ(shortcut(117, kCommand).display(), QStringLiteral("Ctrl+Del"));
    // This raw value is the action's name in the stored JSON, and it differs from the enumerator.
    // Changing it would turn an existing user's binding into an unknown name, which loading drops.
    EXPECT_EQ(ShortcutActions::rawValue(ShortcutAction::deleteItem), QStringLiteral("delete"));
}

TEST_F(ShortcutPreferencesTest, KeyTableMapsVirtualKeyCodesToKeysymsAndBack)
{
    struct Case {
        quint16 code;
        quint32 keysym;
        const char* name;
    };
    // Pairs such as Return (36, 0xff0d) and the keypad's Enter (76, 0xff8d) look alike to a user
    // but have separate keysyms. The lookup back from a keysym depends on that: two codes sharing
    // one keysym could not both survive the round trip.
    const Case cases[] = {
        { 0, 0x61, "A" },
        { 9, 0x76, "V" },
        { 40, 0x6b, "K" },
        { 18, 0x31, "1" },
        { 29, 0x30, "0" },
        { 43, 0x2c, "," },
        { 50, 0x60, "`" },
        { 49, 0x20, "Space" },
        { 36, 0xff0d, "↵" },
        { 76, 0xff8d, "Enter" },
        { 51, 0xff08, "⌫" },
        { 117, 0xffff, "⌦" },
        { 53, 0xff1b, "Esc" },
        { 123, 0xff51, "←" },
        { 126, 0xff52, "↑" },
        { 122, 0xffbe, "F1" },
        { 96, 0xffc2, "F5" },
        { 90, 0xffd1, "F20" },
        { 116, 0xff55, "Page Up" },
        { 67, 0xffaa, "*" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(shortcut(c.code, 0).keysym(), c.keysym);
        // Code 0 is a real key here, the letter A, so a caller must test whether a code was found
        // and not whether it is nonzero.
        EXPECT_EQ(KeyShortcut::keyCodeForKeysym(c.keysym), c.code);
        EXPECT_EQ(KeyShortcut::keyName(c.code), QString::fromUtf8(c.name));
    }
    EXPECT_EQ(KeyShortcut::keyCodeForKeysym('K'), 40); // upper case is the same key
    EXPECT_FALSE(shortcut(10, 0).keysym()); // the ISO section key has no US keysym
    EXPECT_FALSE(KeyShortcut::keyCodeForKeysym(0x1008ff13)); // a media key
    EXPECT_TRUE(KeyShortcut::isFunctionKey(64));
    EXPECT_FALSE(KeyShortcut::isFunctionKey(3)); // "F" the letter

    // Command = Ctrl, Option = Alt, Control = Super, Shift = Shift, both ways.
    const KeyShortcut all = shortcut(3, kShift | kControl | kOption | kCommand);
    const KeyModifiers mods = all.keyModifiers();
    EXPECT_EQ(mods, KeyModifiers(KeyModifier::shift) | KeyModifier::ctrl | KeyModifier::alt | KeyModifier::super);
    // The way back matters to recording, which receives the desktop's modifiers and has to turn
    // them into stored bits. A swap of ctrl and super here would record Ctrl+K as Super+K.
    EXPECT_EQ(KeyShortcut::modifiersFrom(KeyModifier::ctrl), kCommand);
    EXPECT_EQ(KeyShortcut::modifiersFrom(KeyModifier::super), kControl);
    EXPECT_EQ(KeyShortcut::modifiersFrom(KeyModifier::alt), kOption);
}

// The order decides which message the user sees when several rules are broken. Return alone for
// open is both without a modifier and already bound to copy, and the answer is the missing
// modifier, so that rule runs before the search for duplicates.
TEST_F(ShortcutPreferencesTest, ValidationRulesInOrder)
{
    ShortcutPreferences prefs(store);
    const QString escape = QStringLiteral("Escape is reserved for closing and cancelling.");
    const QString bare = QStringLiteral("Include Ctrl, Alt or Super so typing keeps working.");
    const QString reserved = QStringLiteral("That shortcut is reserved for text editing, app commands or quick copy.");
    struct Case {
        const char* what;
        KeyShortcut candidate;
        ShortcutAction action;
        // Holds the exact message expected, or nullopt when the candidate is acceptable.
        std::optional<QString> refusal;
    };
    // The reserved rule looks at the exact modifiers: Command-V is refused with or without Shift,
    // but adding Control or Option makes it free. Keys that type nothing, such as F5 and Page
    // Down, need no modifier. The duplicate rule skips the action being edited, so Command-F may
    // be given to search again. It compares the key code and the four modifier bits, leaving out
    // the key's name and stray bits such as 0x10000.
    const Case cases[] = {
        { "Escape", shortcut(53, kCommand), ShortcutAction::save, escape },
        { "no key name", KeyShortcut { 0xffff, kCommand, {} }, ShortcutAction::save, escape },
        { "Return alone for copy", shortcut(36, 0), ShortcutAction::copy, std::nullopt },
        { "Return alone for open", shortcut(36, 0), ShortcutAction::open, bare },
        { "G alone for search", shortcut(5, 0), ShortcutAction::search, bare },
        { "Shift+G is still bare", shortcut(5, kShift), ShortcutAction::search, bare },
        { "F5 alone for open", shortcut(96, 0), ShortcutAction::open, std::nullopt },
        { "F5 alone for save", shortcut(96, 0), ShortcutAction::save, std::nullopt },
        { "Page Down alone for next", shortcut(121, 0), ShortcutAction::next, std::nullopt },
        { "Command-V", shortcut(9, kCommand), ShortcutAction::save, reserved },
        { "Shift-Command-V", shortcut(9, kCommand | kShift), ShortcutAction::save, reserved },
        { "Command-1", shortcut(18, kCommand), ShortcutAction::save, reserved },
        { "Command-comma", shortcut(43, kCommand), ShortcutAction::save, reserved },
        { "Control-Command-V", shortcut(9, kCommand | kControl), ShortcutAction::save, std::nullopt },
        { "Option-Command-V", shortcut(9, kCommand | kOption), ShortcutAction::save, std::nullopt },
        { "Option-V", shortcut(9, kOption), ShortcutAction::save, std::nullopt },
        { "Command-F given to save", shortcut(3, kCommand), ShortcutAction::save,
            QStringLiteral("Already used by “Search your clipboard”. Choose another shortcut.") },
        { "Command-F given to search again", shortcut(3, kCommand), ShortcutAction::search, std::nullopt },
        { "Space alone for copy", shortcut(49, 0), ShortcutAction::copy,
            QStringLiteral("Already used by “Preview a card”. Choose another shortcut.") },
        { "another key name, same keys", shortcut(1, kCommand, QStringLiteral("x")), ShortcutAction::search,
            QStringLiteral("Already used by “Save or unsave”. Choose another shortcut.") },
        { "a Caps Lock bit does not hide a conflict", shortcut(1, kCommand | 0x10000), ShortcutAction::search,
            QStringLiteral("Already used by “Save or unsave”. Choose another shortcut.") },
    };
    // Validation only judges and assigns nothing, so the cases can share one object. F5 is
    // accepted for open and then for save, which would be a conflict had the first answer changed
    // a binding.
    for (const Case& c : cases)
        EXPECT_EQ(prefs.validationError(c.candidate, c.action), c.refusal) << c.what;
}

TEST_F(ShortcutPreferencesTest, StoredBindingsRoundTripAndFillMissingActions)
{
    {
        ShortcutPreferences prefs(store);
        ASSERT_TRUE(prefs.assign(shortcut(40, kShift | kCommand), ShortcutAction::search));
    }
    const QString json = stored();
    // Only search was assigned, yet open is in the text: a write holds the whole set of bindings,
    // defaults included.
    EXPECT_TRUE(json.contains(QStringLiteral("\"open\":{\"key\":\"Space\",\"keyCode\":49,\"modifiers\":655360}")))
        << json.toStdString();
    ShortcutPreferences again(store);
    EXPECT_EQ(again[ShortcutAction::search], (KeyShortcut { 40, kShift | kCommand, QStringLiteral("K") }));
    EXPECT_EQ(again[ShortcutAction::search].display(), QStringLiteral("Ctrl+Shift+K"));

    // Only "open" stored, plus a name that is no action: open kept, the rest defaults, the stranger dropped.
    store.setValue(ShortcutPreferences::storageKey,
        QByteArrayLiteral(
            R"({"open":{"keyCode":96,"modifiers":0,"key":"F5"},"paste":{"keyCode":9,"modifiers":0,"key":"V"}})"));
    // Forgets the writes made so far, so that the check at the end sees only what loading does.
    store.writes.clear();
    ShortcutPreferences partial(store);
    EXPECT_EQ(partial[ShortcutAction::open], (KeyShortcut { 96, 0, QStringLiteral("F5") }));
    EXPECT_EQ(partial[ShortcutAction::save], ShortcutActions::defaultShortcut(ShortcutAction::save));
    EXPECT_EQ(partial.bindings().size(), 9);
    EXPECT_FALSE(partial.bindings().contains(QStringLiteral("paste")));
    EXPECT_TRUE(store.writes.isEmpty()); // nothing written back at load
}

// A mask with the top bit set stays a mask with the top bit set across a write and a read, and does not reset
// the other bindings.
TEST_F(ShortcutPreferencesTest, MasksWithTheTopBitSetSurviveTheStoredForm)
{
    // Read as a signed 64-bit number, 1 << 63 is negative, and a negative modifiers value counts
    // as malformed. The last mask is 2^64 - 2048, the largest double below 2^64, so it tests the
    // upper edge of the range without being rounded.
    const quint64 masks[] = { 0, 655360, quint64(1) << 62, quint64(1) << 63, (quint64(1) << 63) | (quint64(1) << 62),
        quint64(0xFFFFFFFFFFFFF800) };
    for (const quint64 mask : masks) {
        const KeyShortcut high { 40, mask, QStringLiteral("K") };
        const QMap<QString, KeyShortcut> bindings { { QStringLiteral("search"), high },
            { QStringLiteral("open"), KeyShortcut { 96, 0, QStringLiteral("F5") } } };
        const auto decoded = ShortcutPreferences::decode(ShortcutPreferences::encode(bindings));
        // An empty result means the whole text was refused, so the two lookups below would have
        // nothing to read.
        ASSERT_TRUE(decoded) << mask;
        EXPECT_EQ(decoded->value(QStringLiteral("search")), high) << mask;
        EXPECT_EQ(decoded->value(QStringLiteral("open")).keyCode, 96) << mask;
    }
}

TEST_F(ShortcutPreferencesTest, MalformedStoredBindingsFallBackToTheDefaults)
{
    // Decoding is all or nothing: one bad member discards the good ones too, even when it belongs
    // to a name that is no action. The key code must be a whole number that fits 16 bits, so 70000
    // is refused because the limit is 65535, and 96.5 because of its fraction. A true is not taken
    // for the number 1.
    const char* const bad[] = {
        R"({"open":{"keyCode":96,"modifiers":0}})", // no key
        R"({"open":{"keyCode":"96","modifiers":0,"key":"F5"}})",
        R"({"open":{"keyCode":-1,"modifiers":0,"key":"F5"}})",
        R"({"open":{"keyCode":70000,"modifiers":0,"key":"F5"}})",
        R"({"open":{"keyCode":96.5,"modifiers":0,"key":"F5"}})",
        R"({"open":{"keyCode":96,"modifiers":true,"key":"F5"}})",
        R"({"open":{"keyCode":96,"modifiers":-131072,"key":"F5"}})",
        R"({"open":{"keyCode":96,"modifiers":0,"key":5}})",
        R"({"open":{"keyCode":96,"modifiers":0,"key":null}})",
        R"({"open":[96,0,"F5"]})",
        R"({"open":{"keyCode":96,"modifiers":0,"key":"F5"},"paste":{"keyCode":9}})", // a bad stranger
        R"([{"keyCode":96,"modifiers":0,"key":"F5"}])",
        R"({"open":{"keyCode":96,"modifiers":0,"key":"F5"})", // cut short
        "",
    };
    for (const char* json : bad) {
        // The preferences are built after the store is filled because they read it in their
        // constructor.
        store.setValue(ShortcutPreferences::storageKey, QByteArray(json));
        ShortcutPreferences prefs(store);
        for (const ShortcutAction action : ShortcutActions::allCases)
            EXPECT_EQ(prefs[action], ShortcutActions::defaultShortcut(action)) << json;
        // The stored data stays as it was until the user changes a binding.
        EXPECT_EQ(store.dataValue(ShortcutPreferences::storageKey), QByteArray(json));
    }
    // The setting under another type than data counts as absent.
    store.setValue(
        ShortcutPreferences::storageKey, QStringLiteral(R"({"open":{"keyCode":96,"modifiers":0,"key":"F5"}})"));
    EXPECT_EQ(ShortcutPreferences(store)[ShortcutAction::open], ShortcutActions::defaultShortcut(ShortcutAction::open));
    // Extra members of a binding are ignored, a whole-number double is a number.
    store.setValue(ShortcutPreferences::storageKey,
        QByteArrayLiteral(R"({"open":{"keyCode":96.0,"modifiers":0,"key":"F5","note":"mine"}})"));
    EXPECT_EQ(ShortcutPreferences(store)[ShortcutAction::open], (KeyShortcut { 96, 0, QStringLiteral("F5") }));
}

// A shortcut the settings file does not take is not in force either: the stored hot key is taken again, the
// bindings stay as stored, and the page is told why.
TEST_F(ShortcutPreferencesTest, AShortcutThatCannotBeSavedLeavesTheStoredOnesInForce)
{
    ShortcutPreferences prefs(store);
    QList<KeyShortcut> registered;
    // Stands in for the desktop and agrees to each request, so the failure in this test can come
    // only from the store.
    prefs.registerGlobal = [&](const KeyShortcut& s) {
        registered << s;
        return true;
    };
    const KeyShortcut stored = prefs[ShortcutAction::open];
    store.failure = QStringLiteral("No space left on device.");
    const KeyShortcut f5 = shortcut(96, 0);
    EXPECT_FALSE(prefs.assign(f5, ShortcutAction::open));
    // The new key is claimed before the write is tried. When the write fails, the old key has to
    // be claimed again, or the hot key in force would differ from the binding shown.
    EXPECT_EQ(registered, (QList<KeyShortcut> { f5, stored }));
    EXPECT_EQ(prefs[ShortcutAction::open], stored);
    EXPECT_EQ(prefs.error(), QStringLiteral("The shortcut could not be saved. Your shortcuts were kept."));
    EXPECT_FALSE(prefs.assign(shortcut(97, 0), ShortcutAction::copy));
    EXPECT_EQ(prefs[ShortcutAction::copy], ShortcutActions::defaultShortcut(ShortcutAction::copy));
    EXPECT_EQ(registered.size(), 2) << "another action's key takes no hot key";
}

TEST_F(ShortcutPreferencesTest, AssigningRegistersTheHotKeyStoresAndAnnounces)
{
    ShortcutPreferences prefs(store);
    QList<KeyShortcut> registered;
    // The callback captures this by reference, so changing it later makes the same desktop refuse
    // or agree.
    bool accept = false;
    int changes = 0;
    prefs.registerGlobal = [&](const KeyShortcut& s) {
        registered << s;
        return accept;
    };
    QObject::connect(&prefs, &ShortcutPreferences::bindingsChanged, &prefs, [&] { ++changes; });

    const KeyShortcut f5 = shortcut(96, 0);
    EXPECT_FALSE(prefs.assign(f5, ShortcutAction::open));
    EXPECT_EQ(prefs.error(),
        QStringLiteral("Your desktop couldn’t register F5. It may already be used by another app. Choose another "
                       "combination."));
    EXPECT_EQ(prefs[ShortcutAction::open], ShortcutActions::defaultShortcut(ShortcutAction::open));
    // A refused hot key stops the assignment before the store is touched, so the next launch does
    // not ask for a key that never worked.
    EXPECT_FALSE(store.contains(ShortcutPreferences::storageKey));
    EXPECT_EQ(changes, 0);

    accept = true;
    EXPECT_TRUE(prefs.assign(f5, ShortcutAction::open));
    // Success also clears the message left by the refused attempt; otherwise the page would go on
    // showing an error for a binding that works.
    EXPECT_EQ(prefs.error(), QString());
    EXPECT_EQ(prefs[ShortcutAction::open], f5);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(stored().contains(QStringLiteral("\"F5\"")));

    // Refused by validation: the hot key is not even asked for.
    registered.clear();
    EXPECT_FALSE(prefs.assign(shortcut(9, kCommand), ShortcutAction::open));
    EXPECT_TRUE(registered.isEmpty());
    // Actions inside the shelf never touch the hot key.
    EXPECT_TRUE(prefs.assign(shortcut(40, kCommand), ShortcutAction::save));
    EXPECT_TRUE(registered.isEmpty());
    // One signal for F5 and one for Ctrl+K. The two refused assignments added none.
    EXPECT_EQ(changes, 2);

    // Restoring while the default hot key is held elsewhere keeps everything.
    accept = false;
    // Open is now F5, so restoring has to claim Alt+Shift+Space first. When that is refused
    // nothing is reset, not even save, which needs no hot key: the defaults come back together or
    // not at all.
    prefs.restoreDefaults();
    EXPECT_EQ(prefs.error(), QStringLiteral("The default global shortcut is unavailable. Your shortcuts were kept."));
    EXPECT_EQ(prefs[ShortcutAction::open], f5);
    EXPECT_EQ(prefs[ShortcutAction::save], shortcut(40, kCommand));
    accept = true;
    prefs.restoreDefaults();
    EXPECT_EQ(prefs.error(), QString());
    EXPECT_EQ(prefs[ShortcutAction::save], ShortcutActions::defaultShortcut(ShortcutAction::save));
    EXPECT_EQ(registered.last(), ShortcutActions::defaultShortcut(ShortcutAction::open));
}

// Adds a visible window to receive key presses and counts the calls that release and claim the hot
// key. No hot key is claimed during setup, so the list of registrations starts empty.
class RecordingTest : public ShortcutPreferencesTest {
protected:
    void SetUp() override
    {
        window.show();
        prefs.registerGlobal = [this](const KeyShortcut& s) {
            registered << s;
            return acceptHotKey;
        };
        prefs.suspendGlobal = [this] { ++suspended; };
    }
    // A key press in the program's own window; true when it went no further.
    bool press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, mods, QString(), repeat);
        // The accepted flag tells the two outcomes apart. A key event starts out accepted and
        // stays so when a filter swallows it, whereas a plain QWindow that receives the key
        // ignores it, which clears the flag.
        return !QCoreApplication::sendEvent(&window, &event) || event.isAccepted();
    }

    QWindow window;
    ShortcutPreferences prefs { store };
    QList<KeyShortcut> registered;
    bool acceptHotKey = true;
    int suspended = 0;
};

TEST_F(RecordingTest, TheNextKeyPressBecomesTheBinding)
{
    prefs.beginRecording(ShortcutAction::search);
    EXPECT_EQ(prefs.recording(), ShortcutAction::search);
    // The hot key is released while recording so that its current combination can arrive in the
    // window as an ordinary key press instead of opening the program.
    EXPECT_EQ(suspended, 1);

    // Modifier keys alone record nothing; a bare letter is refused and the recording goes on.
    press(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(prefs.error(), QString());
    EXPECT_TRUE(press(Qt::Key_G));
    EXPECT_EQ(prefs.error(), QStringLiteral("Include Ctrl, Alt or Super so typing keeps working."));
    EXPECT_EQ(prefs.recording(), ShortcutAction::search);

    // Shift+Ctrl+K: stored under the key's upper-case name with its Shift bit.
    EXPECT_TRUE(press(Qt::Key_K, Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_EQ(prefs.recording(), std::nullopt);
    EXPECT_EQ(prefs[ShortcutAction::search], (KeyShortcut { 40, kShift | kCommand, QStringLiteral("K") }));
    EXPECT_EQ(prefs.error(), QString());
    // The end of the recording takes the hot key again.
    ASSERT_FALSE(registered.isEmpty());
    // Search was the action recorded, but it is the open binding that is claimed, since that is
    // the only one the desktop holds.
    EXPECT_EQ(registered.last(), ShortcutActions::defaultShortcut(ShortcutAction::open));

    // Not recording: keys pass on untouched.
    EXPECT_FALSE(press(Qt::Key_J, Qt::ControlModifier));

    // Shift+1 arrives as "!": recorded as the 1 key.
    prefs.beginRecording(ShortcutAction::save);
    // Alt is used because Ctrl with a digit is reserved for quick copy; Ctrl+Shift+1 would test a
    // different rule.
    press(Qt::Key_Exclam, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(prefs[ShortcutAction::save], (KeyShortcut { 18, kShift | kOption, QStringLiteral("1") }));
}

TEST_F(RecordingTest, RepeatsOfARefusedKeyAreSwallowedWithoutAnotherTry)
{
    prefs.beginRecording(ShortcutAction::save);
    int errors = 0;
    QObject::connect(&prefs, &ShortcutPreferences::errorChanged, [&] { ++errors; });
    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(errors, 1);
    // Clearing the message makes a second attempt visible: a repeat that was validated again would
    // set the error anew. The counter is reset afterwards because this call may itself announce a
    // change.
    prefs.setError(QString()); // as if the user read it
    errors = 0;
    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier, true));
    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier, true));
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(prefs.recording(), ShortcutAction::save);
}

TEST_F(RecordingTest, EscapeCancelsWithoutErrorAndAFailedReRegistrationIsTold)
{
    prefs.beginRecording(ShortcutAction::open);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(prefs.recording(), std::nullopt);
    EXPECT_EQ(prefs.error(), QString());
    // Exactly one claim, made when the recording ended. Starting it only suspends.
    ASSERT_EQ(registered.size(), 1);
    EXPECT_EQ(registered.last(), ShortcutActions::defaultShortcut(ShortcutAction::open));

    // The hot key was taken by another program meanwhile.
    acceptHotKey = false;
    // Cancelling changes no binding but still has to claim the old hot key again, and with
    // acceptHotKey false that claim fails. This is how a cancelled recording can end with an
    // error.
    prefs.beginRecording(ShortcutAction::open);
    press(Qt::Key_Escape);
    EXPECT_EQ(prefs.error(), QStringLiteral("Your global shortcut is unavailable. Choose another combination."));

    // A new open key the desktop refuses: the recording goes on with the reason shown.
    prefs.beginRecording(ShortcutAction::open);
    // Starting a recording clears the message of the previous one, so an error seen during
    // recording belongs to the keys just pressed.
    EXPECT_EQ(prefs.error(), QString());
    press(Qt::Key_F5);
    EXPECT_EQ(prefs.error(),
        QStringLiteral("Your desktop couldn’t register F5. It may already be used by another app. Choose another "
                       "combination."));
    EXPECT_EQ(prefs.recording(), ShortcutAction::open);
    // Beginning another recording ends this one first.
    prefs.beginRecording(ShortcutAction::copy);
    EXPECT_EQ(prefs.recording(), ShortcutAction::copy);
    prefs.cancelRecording();
    prefs.cancelRecording(); // idle: nothing happens
    EXPECT_EQ(prefs.recording(), std::nullopt);
}

TEST_F(RecordingTest, TheRecordingEndsWhenItsWindowLosesTheFocus)
{
    window.requestActivate();
    // The window must really hold the focus before it can lose it. Without this wait, the switch
    // to the other window might bring no focus change for the recording to notice.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    prefs.beginRecording(ShortcutAction::save);
    QWindow other;
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(prefs.recording(), std::nullopt);
    ASSERT_EQ(registered.size(), 1); // the hot key taken again
    // Keys in the window no longer record.
    EXPECT_FALSE(press(Qt::Key_K, Qt::ControlModifier));
    EXPECT_EQ(prefs[ShortcutAction::save], ShortcutActions::defaultShortcut(ShortcutAction::save));
}

// The hot key over a fake hot-key service.
class GlobalShortcutTest : public ::testing::Test {
protected:
    FakeHotKeyService service;
    // Declared after the service it refers to, so it is built later and destroyed earlier.
    GlobalShortcut hotKey { service };
    const KeyShortcut standard = ShortcutActions::defaultShortcut(ShortcutAction::open);
    const KeyShortcut fallback = ShortcutActions::fallbackHotKey();
    // The keysym of Space. The service works with keysyms, while the shortcuts carry key code 49
    // for the same key.
    static constexpr quint32 space = 0x20;
};

TEST_F(GlobalShortcutTest, ANewKeyIsTakenBeforeTheOldOneIsReleased)
{
    int presses = 0;
    QObject::connect(&hotKey, &GlobalShortcut::pressed, &hotKey, [&] { ++presses; });
    ASSERT_TRUE(hotKey.registerShortcut(standard));
    service.press(space, KeyModifiers(KeyModifier::alt) | KeyModifier::shift);
    EXPECT_EQ(presses, 1);

    // The same keys under another name: nothing is registered again.
    KeyShortcut renamed = standard;
    renamed.key = QStringLiteral("space");
    EXPECT_TRUE(hotKey.registerShortcut(renamed));
    // A shortcut counts as the same when its code and modifiers match, whatever its name, so the
    // second call succeeds without reaching the service.
    EXPECT_EQ(service.calls, QStringList { QStringLiteral("register 1") });

    ASSERT_TRUE(hotKey.registerShortcut(fallback));
    // Register 2 comes before unregister 1. In the opposite order, a refusal of the new key would
    // leave the user with no hot key at all.
    EXPECT_EQ(service.calls, (QStringList { "register 1", "register 2", "unregister 1" }));
    EXPECT_EQ(hotKey.active(), fallback);

    // Refused: the earlier key stays in force, the counter still advanced.
    service.taken << FakeHotKeyService::Combo { 0xffc2, {} };
    EXPECT_FALSE(hotKey.registerShortcut(KeyShortcut { 96, 0, QStringLiteral("F5") }));
    EXPECT_EQ(hotKey.active(), fallback);
    EXPECT_EQ(hotKey.nextID(), 3u);
    service.press(space, KeyModifiers(KeyModifier::ctrl) | KeyModifier::shift);
    EXPECT_EQ(presses, 2);

    // Suspended: no key, the handler kept; registering the same key takes it again.
    hotKey.suspend();
    EXPECT_TRUE(service.held.isEmpty());
    EXPECT_FALSE(hotKey.active());
    // The shortcut that was skipped as a repeat while active is registered anew here, because
    // suspending leaves none active. Recording depends on this when it is cancelled and asks for
    // the same key again.
    ASSERT_TRUE(hotKey.registerShortcut(fallback));
    service.press(space, KeyModifiers(KeyModifier::ctrl) | KeyModifier::shift);
    EXPECT_EQ(presses, 3);

    // Unregistered: presses reach nobody until a new registration.
    hotKey.unregister();
    EXPECT_TRUE(service.held.isEmpty());
    ASSERT_TRUE(hotKey.registerShortcut(standard));
    service.press(space, KeyModifiers(KeyModifier::alt) | KeyModifier::shift);
    EXPECT_EQ(presses, 4);
    // A key code with no keysym is refused without asking the desktop.
    EXPECT_FALSE(hotKey.registerShortcut(KeyShortcut { 10, kCommand, QStringLiteral("§") }));
}

TEST_F(GlobalShortcutTest, LaunchFallsBackFromATakenDefaultAndNamesBothKeys)
{
    FakeSettingsStore store;
    ShortcutPreferences prefs(store);
    prefs.registerGlobal = [this](const KeyShortcut& s) { return hotKey.registerShortcut(s); };
    service.taken << FakeHotKeyService::Combo { space, KeyModifiers(KeyModifier::alt) | KeyModifier::shift };

    // The default is refused, the fallback is claimed in its place, and the text returned names
    // both. The fallback then becomes the open binding and is stored, so display and hot key
    // agree.
    EXPECT_EQ(prefs.registerAtLaunch(),
        QStringLiteral(
            "Alt+Shift+Space isn’t available on this computer · Velmo opens with Ctrl+Shift+Space instead."));
    EXPECT_EQ(prefs[ShortcutAction::open], fallback);
    EXPECT_EQ(hotKey.active(), fallback);
    EXPECT_EQ(ShortcutPreferences(store)[ShortcutAction::open], fallback); // stored

    // Next launch: the stored fallback registers at once.
    GlobalShortcut second(service);
    ShortcutPreferences again(store);
    // Frees the combination held by the first object. Both use the same service, so the second
    // could otherwise be competing with it for the same keys.
    hotKey.unregister();
    again.registerGlobal = [&](const KeyShortcut& s) { return second.registerShortcut(s); };
    // No text means there is nothing to tell the user.
    EXPECT_EQ(again.registerAtLaunch(), std::nullopt);

    // A binding of the user's own that is refused: no fallback.
    second.unregister();
    service.taken << FakeHotKeyService::Combo { space, KeyModifiers(KeyModifier::ctrl) | KeyModifier::shift };
    // The stored fallback now counts as a binding of its own, since it differs from the default.
    // Only a refused default leads to a second attempt, so this ends with a notice and the binding
    // unchanged.
    EXPECT_EQ(again.registerAtLaunch(), QStringLiteral("Shortcut unavailable · Change it in Settings → Shortcuts."));
    EXPECT_EQ(again.error(), QStringLiteral("Your global shortcut is unavailable. Choose another combination."));
    EXPECT_EQ(again[ShortcutAction::open], fallback);

    // Default and fallback both taken: nothing registered, the binding stays the default.
    FakeSettingsStore fresh;
    ShortcutPreferences third(fresh);
    third.registerGlobal = [&](const KeyShortcut& s) { return second.registerShortcut(s); };
    // Both combinations are still in the service's taken list from the steps above, so the default
    // and then the fallback are refused.
    EXPECT_EQ(third.registerAtLaunch(), QStringLiteral("Shortcut unavailable · Change it in Settings → Shortcuts."));
    EXPECT_EQ(third[ShortcutAction::open], standard);
    // A fallback that could not be claimed is not stored, so the next launch starts from the
    // default again.
    EXPECT_FALSE(fresh.contains(ShortcutPreferences::storageKey));
}

} // namespace
