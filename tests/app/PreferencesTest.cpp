/*
 * Tests how settings are read from a store, changed, announced and written back, using a fake
 * store and a fake sound player. A setter announces the coming value, writes it to the store and
 * then reports the change; a refused write brings the stored value back. Tests put values into the
 * store before making a Preferences to check reading, and make a second one on the same store to
 * check that written values survive.
 */
#include "app/prefs/Preferences.h"

#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"

#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::FakeSettingsStore;
using velmo::test::FakeSoundPlayer;

class PreferencesTest : public ::testing::Test {
protected:
    // The test framework makes a new fixture for each test, so a test begins with its own store
    // and player. Both outlive the Preferences a test makes from them.
    FakeSettingsStore store;
    FakeSoundPlayer sounds;
};

TEST_F(PreferencesTest, AnEmptyStoreGivesTheDefaultsAndOnlyTheFolderKey)
{
    Preferences prefs(store, sounds);
    EXPECT_TRUE(prefs.notices().showMenuBarIcon());
    EXPECT_FALSE(prefs.notices().showInDock());
    EXPECT_TRUE(prefs.notices().copyToast());
    EXPECT_EQ(prefs.notices().toastPlacement(), Preferences::ToastPlacement::automatic);
    EXPECT_FALSE(prefs.notices().captureSound());
    EXPECT_EQ(prefs.notices().soundName(), QStringLiteral("Pop"));
    EXPECT_DOUBLE_EQ(prefs.notices().soundVolume(), 0.45);
    EXPECT_FALSE(prefs.capture().storeSensitive());
    EXPECT_EQ(prefs.shelf().sortOrder(), Preferences::SortOrder::lastUsed);
    EXPECT_EQ(prefs.shelf().defaultList(), QStringLiteral("history"));
    EXPECT_EQ(prefs.shelf().cardSize(), Preferences::CardSize::regular);
    EXPECT_EQ(prefs.shelf().shelfEdge(), ShelfEdge::bottom);
    EXPECT_FALSE(prefs.shelf().showGuide());
    EXPECT_FALSE(prefs.shelf().linkPreviews());
    EXPECT_EQ(prefs.capture().rules(), CaptureRules());
    EXPECT_FALSE(prefs.capture().screenshots());
    EXPECT_FALSE(prefs.capture().snippets());
    EXPECT_TRUE(prefs.shelf().aiActions());
    EXPECT_TRUE(prefs.notices().screenshotToast());
    EXPECT_FALSE(prefs.capture().screenshotToClipboard());
    EXPECT_EQ(prefs.capture().screenshotFolder(), std::nullopt);

    // Making a Preferences writes this one key, with empty bytes, while the getter above reports
    // no folder. The other defaults stay out of the store.
    EXPECT_EQ(store.keys(), QStringList { QStringLiteral("screenshotFolder") });
    EXPECT_EQ(store.dataValue(QStringLiteral("screenshotFolder")), QByteArray());
}

TEST_F(PreferencesTest, StoredValuesOfTheWrongTypeReadAsDefaults)
{
    // Each of these values would change the result if it were converted: the text "false" or 0.0
    // would turn a default of true off, 1.0 would turn showInDock on, and true would read as a
    // volume of 1. Getting the defaults shows that the stored type must match.
    store.setValue(QStringLiteral("showMenuBarIcon"), QStringLiteral("false"));
    store.setValue(QStringLiteral("copyToast"), 0.0);
    store.setValue(QStringLiteral("showInDock"), 1.0);
    store.setValue(QStringLiteral("soundVolume"), true);
    store.setValue(QStringLiteral("soundName"), 3.0);
    store.setValue(QStringLiteral("sortOrder"), QByteArray("firstCopied"));
    CaptureRules cleaning;
    cleaning.cleanLinks = true;
    store.setValue(QStringLiteral("captureRules"), QString::fromUtf8(cleaning.encode())); // text, not data
    Preferences prefs(store, sounds);
    EXPECT_TRUE(prefs.notices().showMenuBarIcon());
    EXPECT_TRUE(prefs.notices().copyToast());
    EXPECT_FALSE(prefs.notices().showInDock());
    EXPECT_DOUBLE_EQ(prefs.notices().soundVolume(), 0.45);
    EXPECT_EQ(prefs.notices().soundName(), QStringLiteral("Pop"));
    EXPECT_EQ(prefs.shelf().sortOrder(), Preferences::SortOrder::lastUsed);
    EXPECT_EQ(prefs.capture().rules(), CaptureRules());
}

TEST_F(PreferencesTest, CaptureSoundFallsBackToTheOlderKey)
{
    struct Case {
        // An empty optional leaves the key out of the store, which is not the same as storing
        // false.
        std::optional<bool> captureSound;
        std::optional<bool> playSound;
        bool expected;
    };
    // The newer key wins whenever it is present, even as false over an older true. The older one
    // decides only when the newer is absent, and with neither the sound is off.
    for (const Case c :
        { Case { {}, true, true }, Case { false, true, false }, Case { true, false, true }, Case { {}, {}, false } }) {
        // A store per case, as keys left by an earlier case would decide the next one.
        FakeSettingsStore fresh;
        if (c.captureSound)
            fresh.setValue(QStringLiteral("captureSound"), *c.captureSound);
        if (c.playSound)
            fresh.setValue(QStringLiteral("playSound"), *c.playSound);
        Preferences prefs(fresh, sounds);
        EXPECT_EQ(prefs.notices().captureSound(), c.expected);
        // Matters for the case that stores no playSound: reading must not create the older key.
        EXPECT_FALSE(fresh.writes.contains(QStringLiteral("playSound")) && !c.playSound);
    }
}

TEST_F(PreferencesTest, EnumerationsReadByRawValue)
{
    struct Case {
        const char* key;
        const char* stored;
        // Returning the raw value as text lets settings of different enumeration types share one
        // table.
        std::function<QString(const Preferences&)> read;
        const char* expected;
    };
    // Cases come in pairs: a known value other than the default, then an unknown one that falls
    // back to the default. Letter case counts, so "FirstCopied" reads as lastUsed.
    const Case cases[] = {
        { "sortOrder", "firstCopied", [](const Preferences& p) { return Preferences::rawValue(p.shelf().sortOrder()); },
            "firstCopied" },
        { "sortOrder", "FirstCopied", [](const Preferences& p) { return Preferences::rawValue(p.shelf().sortOrder()); },
            "lastUsed" },
        { "cardSize", "compact", [](const Preferences& p) { return Preferences::rawValue(p.shelf().cardSize()); },
            "compact" },
        { "cardSize", "tiny", [](const Preferences& p) { return Preferences::rawValue(p.shelf().cardSize()); },
            "regular" },
        { "toastPlacement", "notch",
            [](const Preferences& p) { return Preferences::rawValue(p.notices().toastPlacement()); }, "notch" },
        { "toastPlacement", "side",
            [](const Preferences& p) { return Preferences::rawValue(p.notices().toastPlacement()); }, "automatic" },
        { "shelfEdge", "left", [](const Preferences& p) { return ShelfEdges::rawValue(p.shelf().shelfEdge()); },
            "left" },
        { "shelfEdge", "middle", [](const Preferences& p) { return ShelfEdges::rawValue(p.shelf().shelfEdge()); },
            "bottom" },
    };
    for (const Case& c : cases) {
        FakeSettingsStore fresh;
        fresh.setValue(QString::fromUtf8(c.key), QString::fromUtf8(c.stored));
        Preferences prefs(fresh, sounds);
        EXPECT_EQ(c.read(prefs), QString::fromUtf8(c.expected)) << c.key << " " << c.stored;
    }
}

TEST_F(PreferencesTest, UndecodableRulesGiveDefaultsAndStayStoredUntilChanged)
{
    // Decoding is all or nothing: although cleanLinks is readable here, the result is a plain
    // default CaptureRules.
    const QByteArray broken(
        R"({"cleanLinks":true,"trimWhitespace":false,"skipOneTimeCodes":false,"skipPatterns":[],"appRetention":[]})");
    store.setValue(QStringLiteral("captureRules"), broken);
    Preferences prefs(store, sounds);
    EXPECT_EQ(prefs.capture().rules(), CaptureRules());
    // Falling back must not write the defaults over the stored bytes, or merely opening the
    // settings would lose them.
    EXPECT_EQ(store.dataValue(QStringLiteral("captureRules")), broken);

    CaptureRules rules;
    rules.skipPatterns = { QStringLiteral("x") };
    prefs.capture().setRules(rules);
    // Checked twice: by decoding the stored bytes directly, then through a new Preferences that
    // has to read them.
    EXPECT_EQ(CaptureRules::decode(*store.dataValue(QStringLiteral("captureRules"))), rules);
    Preferences reread(store, sounds);
    EXPECT_EQ(reread.capture().rules(), rules);
}

TEST_F(PreferencesTest, SubscribersSeeTheNewValueBeforeItIsStoredThenTheKeyThenOnChange)
{
    Preferences prefs(store, sounds);
    // All three signals append to one list, so their order is tested along with what each listener
    // can see.
    QStringList events;
    QObject::connect(&prefs, &Preferences::willChange, [&] { events << QStringLiteral("will"); });
    // The new value is only in the argument at this point; the getter and the store still give the
    // old one. A listener that asks the getter here would apply the previous setting.
    QObject::connect(&prefs.shelf(), &ShelfPreferences::sortOrderWillChange, [&](Preferences::SortOrder value) {
        events << QStringLiteral("publish %1, held %2, stored %3")
                      .arg(Preferences::rawValue(value), Preferences::rawValue(prefs.shelf().sortOrder()),
                          store.stringValue(QStringLiteral("sortOrder")).value_or(QStringLiteral("none")));
    });
    // Reads the stored text without a fallback, which works only because the write comes before
    // this signal.
    QObject::connect(&prefs, &Preferences::changed, &prefs,
        [&] { events << QStringLiteral("change, stored %1").arg(*store.stringValue(QStringLiteral("sortOrder"))); });
    prefs.shelf().setSortOrder(Preferences::SortOrder::firstCopied);
    prefs.shelf().setSortOrder(Preferences::SortOrder::firstCopied); // the same value is written and announced again
    // In the first round the listener sees lastUsed held and nothing stored; in the second both
    // are already firstCopied.
    EXPECT_EQ(events,
        (QStringList { QStringLiteral("will"), QStringLiteral("publish firstCopied, held lastUsed, stored none"),
            QStringLiteral("change, stored firstCopied"), QStringLiteral("will"),
            QStringLiteral("publish firstCopied, held firstCopied, stored firstCopied"),
            QStringLiteral("change, stored firstCopied") }));
    EXPECT_EQ(store.writes.count(QStringLiteral("sortOrder")), 2);
}

// A value the settings file does not take is taken back the way it came: announced again with the stored value,
// so that whoever applied the new one (the tray icon, the shelf) puts the stored one back.
TEST_F(PreferencesTest, AWriteThatFailsIsTakenBackAndAnnouncedWithTheStoredValue)
{
    Preferences prefs(store, sounds);
    QStringList events;
    QObject::connect(&prefs.shelf(), &ShelfPreferences::sortOrderWillChange,
        [&](Preferences::SortOrder value) { events << Preferences::rawValue(value); });
    QObject::connect(&prefs, &Preferences::changed, &prefs,
        [&] { events << QStringLiteral("change, held %1").arg(Preferences::rawValue(prefs.shelf().sortOrder())); });
    // Taken after construction, so it includes the folder key written there, and before the store
    // begins to fail.
    const QStringList storedBefore = store.keys();
    store.failure = QStringLiteral("No space left on device.");
    prefs.shelf().setSortOrder(Preferences::SortOrder::firstCopied);
    prefs.notices().setSoundVolume(0.9);
    prefs.capture().setScreenshotFolder(QByteArray("bookmark"));
    // The sort order gives three events: firstCopied on the way in, lastUsed when it is taken
    // back, then the change. Volume and folder add one change each, since only their general
    // signal is listened to here.
    EXPECT_EQ(events,
        (QStringList { QStringLiteral("firstCopied"), QStringLiteral("lastUsed"),
            QStringLiteral("change, held lastUsed"), QStringLiteral("change, held lastUsed"),
            QStringLiteral("change, held lastUsed") }));
    EXPECT_EQ(prefs.shelf().sortOrder(), Preferences::SortOrder::lastUsed);
    EXPECT_EQ(prefs.notices().soundVolume(), 0.45);
    EXPECT_EQ(prefs.capture().screenshotFolder(), std::nullopt);
    EXPECT_EQ(store.keys(), storedBefore);
}

TEST_F(PreferencesTest, EachSettingIsWrittenInItsStoredForm)
{
    Preferences prefs(store, sounds);
    int changes = 0;
    QObject::connect(&prefs, &Preferences::changed, &prefs, [&] { ++changes; });
    prefs.notices().setShowMenuBarIcon(false);
    prefs.notices().setSoundVolume(0.8);
    prefs.notices().setSoundName(QStringLiteral("Glass"));
    prefs.shelf().setCardSize(Preferences::CardSize::compact);
    prefs.shelf().setShelfEdge(ShelfEdge::right);
    prefs.notices().setToastPlacement(Preferences::ToastPlacement::top);
    prefs.capture().setScreenshotFolder(QByteArray("bookmark"));
    // Enumerations are stored as their raw text, the volume as a number and the folder as bytes;
    // storing another type would make the next start read the default.
    EXPECT_EQ(store.boolValue(QStringLiteral("showMenuBarIcon")), false);
    EXPECT_EQ(store.numberValue(QStringLiteral("soundVolume")), 0.8);
    EXPECT_EQ(store.stringValue(QStringLiteral("soundName")), QStringLiteral("Glass"));
    EXPECT_EQ(store.stringValue(QStringLiteral("cardSize")), QStringLiteral("compact"));
    EXPECT_EQ(store.stringValue(QStringLiteral("shelfEdge")), QStringLiteral("right"));
    EXPECT_EQ(store.stringValue(QStringLiteral("toastPlacement")), QStringLiteral("top"));
    EXPECT_EQ(store.dataValue(QStringLiteral("screenshotFolder")), QByteArray("bookmark"));
    EXPECT_DOUBLE_EQ(prefs.shelf().cardScale(), 0.82);
    // One change for each of the seven setters called above.
    EXPECT_EQ(changes, 7);

    Preferences reread(store, sounds);
    EXPECT_EQ(reread.capture().screenshotFolder(), QByteArray("bookmark"));
    // Clearing the folder writes empty bytes and keeps the key, the same form a new store gets.
    reread.capture().setScreenshotFolder(std::nullopt);
    EXPECT_EQ(store.dataValue(QStringLiteral("screenshotFolder")), QByteArray());
    EXPECT_TRUE(store.contains(QStringLiteral("screenshotFolder")));
    // A new Preferences derives 0.82 from the stored "compact", so this has to come before the
    // size is set back to regular below.
    EXPECT_DOUBLE_EQ(Preferences(store, sounds).shelf().cardScale(), 0.82);
    prefs.shelf().setCardSize(Preferences::CardSize::regular);
    EXPECT_DOUBLE_EQ(prefs.shelf().cardScale(), 1.0);
}

TEST_F(PreferencesTest, CaptureSoundPlaysOnlyWhenOnAndKnown)
{
    Preferences prefs(store, sounds);
    // The sound is off by default, so this call must not reach the player.
    prefs.notices().playCaptureSound();
    EXPECT_TRUE(sounds.played.isEmpty());
    prefs.notices().setCaptureSound(true);
    prefs.notices().setSoundVolume(0.25);
    prefs.notices().playCaptureSound();
    prefs.notices().setSoundName(QStringLiteral("NoSuchSound"));
    prefs.notices().playCaptureSound();
    // Three calls, one sound: the first came while it was off, and the last names an unknown
    // sound, which is skipped, not replaced by the default "Pop".
    ASSERT_EQ(sounds.played.size(), 1);
    EXPECT_EQ(sounds.played[0].first, QStringLiteral("Pop"));
    // The volume is kept as a double and reaches the player as a float; 0.25 is exact in both.
    EXPECT_FLOAT_EQ(sounds.played[0].second, 0.25f);
}
