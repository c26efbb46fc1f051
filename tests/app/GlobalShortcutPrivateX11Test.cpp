#include "app/prefs/ShortcutPreferences.h"
#include "app/services/GlobalShortcut.h"
#include "platform/x11/X11HotKeyService.h"

#include "support/FakeSettingsStore.h"
#include "support/PrivateXServer.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

const QString grabberPath = QStringLiteral(VELMO_BINARY_DIR "/tests/app/hotkey_grabber");

// The hot key on a real X server of the test's own, pressed by xdotool through XTest, with no window manager.
class GlobalShortcutX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isValid());
        auto created = X11HotKeyService::create(x.display());
        ASSERT_TRUE(created.has_value()) << created.error().toStdString();
        service = std::move(*created);
        hotKey = std::make_unique<GlobalShortcut>(*service);
        QObject::connect(hotKey.get(), &GlobalShortcut::pressed, hotKey.get(), [this] { ++presses; });
        prefs.registerGlobal = [this](const KeyShortcut& s) { return hotKey->registerShortcut(s); };
        prefs.suspendGlobal = [this] { hotKey->suspend(); };
    }
    void TearDown() override
    {
        if (grabber) {
            grabber->kill();
            grabber->waitForFinished(5000);
        }
    }

    bool xdotool(const QStringList& args) { return x.run(QStringLiteral("xdotool"), args); }
    // Presses and releases the combination, then lets the event loop see what came.
    bool pressKeys(const QString& keys)
    {
        const int before = presses;
        if (!xdotool({ QStringLiteral("key"), keys }))
            return false;
        return QTest::qWaitFor([&] { return presses > before; }, 5000);
    }
    // Another client grabs the combination first; true once the server granted it.
    bool grabElsewhere(const QStringList& args)
    {
        grabber = std::make_unique<QProcess>();
        grabber->setProcessEnvironment(x.environment());
        grabber->start(grabberPath, args);
        if (!grabber->waitForReadyRead(10000))
            return false;
        return grabber->readLine().trimmed() == "ready";
    }

    PrivateXServer x;
    std::unique_ptr<X11HotKeyService> service;
    std::unique_ptr<GlobalShortcut> hotKey;
    FakeSettingsStore store;
    ShortcutPreferences prefs { store };
    std::unique_ptr<QProcess> grabber;
    int presses = 0;
};

TEST_F(GlobalShortcutX11Test, TheDefaultHotKeyCallsTheHandlerWhateverTheLocks)
{
    EXPECT_EQ(prefs.registerAtLaunch(), std::nullopt);
    EXPECT_EQ(hotKey->active(), ShortcutActions::defaultShortcut(ShortcutAction::open));
    EXPECT_TRUE(pressKeys(QStringLiteral("alt+shift+space")));
    EXPECT_EQ(presses, 1);

    // Num Lock and Caps Lock on: still the hot key.
    ASSERT_TRUE(xdotool({ "key", "Num_Lock" }));
    EXPECT_TRUE(pressKeys(QStringLiteral("alt+shift+space")));
    ASSERT_TRUE(xdotool({ "key", "Caps_Lock" }));
    EXPECT_TRUE(pressKeys(QStringLiteral("alt+shift+space")));
    ASSERT_TRUE(xdotool({ "key", "Num_Lock" }));
    EXPECT_TRUE(pressKeys(QStringLiteral("alt+shift+space")));
    ASSERT_TRUE(xdotool({ "key", "Caps_Lock" }));
    EXPECT_EQ(presses, 4);

    // Other modifiers are another combination; a held key's repeats press once.
    ASSERT_TRUE(xdotool({ "key", "ctrl+alt+shift+space" }));
    ASSERT_TRUE(xdotool({ "keydown", "alt+shift+space" }));
    ASSERT_TRUE(xdotool({ "keydown", "space" }));
    ASSERT_TRUE(xdotool({ "keydown", "space" }));
    ASSERT_TRUE(xdotool({ "keyup", "space" }));
    ASSERT_TRUE(xdotool({ "keyup", "alt+shift" }));
    EXPECT_TRUE(pressKeys(QStringLiteral("alt+shift+space")));
    EXPECT_EQ(presses, 6);

    // Released while suspended; taken again after.
    hotKey->suspend();
    ASSERT_TRUE(xdotool({ "key", "alt+shift+space" }));
    EXPECT_TRUE(hotKey->registerShortcut(ShortcutActions::defaultShortcut(ShortcutAction::open)));
    EXPECT_TRUE(pressKeys(QStringLiteral("alt+shift+space")));
    EXPECT_EQ(presses, 7);
}

TEST_F(GlobalShortcutX11Test, ATakenDefaultFallsBackAndIsStored)
{
    // Another client holds Alt+Shift+Space (Mod1 = 8, Shift = 1).
    ASSERT_TRUE(grabElsewhere({ QStringLiteral("space"), QStringLiteral("9") }));
    EXPECT_FALSE(hotKey->registerShortcut(ShortcutActions::defaultShortcut(ShortcutAction::open)));

    const auto message = prefs.registerAtLaunch();
    EXPECT_EQ(message,
        QStringLiteral(
            "Alt+Shift+Space isn’t available on this computer · Velmo opens with Ctrl+Shift+Space instead."));
    EXPECT_EQ(prefs[ShortcutAction::open], ShortcutActions::fallbackHotKey());
    EXPECT_EQ(ShortcutPreferences(store)[ShortcutAction::open], ShortcutActions::fallbackHotKey());
    EXPECT_TRUE(pressKeys(QStringLiteral("ctrl+shift+space")));
    // The lock variants granted before the refusal were let go: with Caps Lock on, the refused key reaches
    // us no more than without (the press of the fallback after it comes in order, alone).
    ASSERT_TRUE(xdotool({ "key", "Caps_Lock" }));
    const int before = presses;
    ASSERT_TRUE(xdotool({ "key", "alt+shift+space" }));
    EXPECT_TRUE(pressKeys(QStringLiteral("ctrl+shift+space")));
    EXPECT_EQ(presses, before + 1);
}

TEST_F(GlobalShortcutX11Test, ARefusedChangeKeepsTheOldKeyWorking)
{
    ASSERT_TRUE(prefs.assign(KeyShortcut { 96, 0, QStringLiteral("F5") }, ShortcutAction::open));
    EXPECT_TRUE(pressKeys(QStringLiteral("F5")));

    // Ctrl+Alt+K is held by another client only when Caps Lock is on: still a refusal.
    ASSERT_TRUE(grabElsewhere({ QStringLiteral("k"), QStringLiteral("12"), QStringLiteral("2") }));
    const KeyShortcut taken { 40, KeyShortcut::command | KeyShortcut::option, QStringLiteral("K") };
    EXPECT_FALSE(prefs.assign(taken, ShortcutAction::open));
    EXPECT_EQ(prefs.error(),
        QStringLiteral("Your desktop couldn’t register Ctrl+Alt+K. It may already be used by another app. Choose "
                       "another combination."));
    EXPECT_EQ(prefs[ShortcutAction::open].key, QStringLiteral("F5"));
    EXPECT_EQ(hotKey->active()->key, QStringLiteral("F5"));
    EXPECT_TRUE(pressKeys(QStringLiteral("F5")));
    // The plain Ctrl+Alt+K, granted before the Caps Lock variant was refused, was let go again.
    int before = presses;
    ASSERT_TRUE(xdotool({ "key", "ctrl+alt+k" }));
    EXPECT_TRUE(pressKeys(QStringLiteral("F5")));
    EXPECT_EQ(presses, before + 1);

    // Moving to a free key: the new key works, the old one is let go.
    const KeyShortcut free { 2, KeyShortcut::command | KeyShortcut::shift, QStringLiteral("D") };
    ASSERT_TRUE(prefs.assign(free, ShortcutAction::open));
    EXPECT_TRUE(pressKeys(QStringLiteral("ctrl+shift+d")));
    before = presses;
    ASSERT_TRUE(xdotool({ "key", "F5" }));
    EXPECT_TRUE(pressKeys(QStringLiteral("ctrl+shift+d")));
    EXPECT_EQ(presses, before + 1);
}

} // namespace
