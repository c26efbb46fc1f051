/*
 * Runs a whole AppModel on fakes for the settings, the clipboard, the front application and key
 * access, but on a real SQLite history, and checks what ends up in the history, the list and the
 * message line. Settings and items a test needs at start are put in place before make(), because
 * the model reads them while it is built. After that, a copy or a step of the scheduler starts
 * work, and settle() lets it finish before anything is checked. Pauses, polls and maintenance
 * passes run on the scheduler's time, so hours go by without real waiting.
 */
#include "support/AppModelFixture.h"
#include "support/FakeShelf.h"

#include "capture/PasteStack.h"
#include "capture/SnippetExpander.h"
#include "model/CapturePolicy.h"
#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"

#include <functional>
#include <limits>
#include <utility>
#include <vector>

using namespace velmo;
using namespace velmo::test;

namespace {

using Seconds = std::chrono::seconds;

// --- Settings and the capture switch -------------------------------------------------------------------------

using AppModelSettingsTest = AppModelFixture;

TEST_F(AppModelSettingsTest, FirstStartOnEmptySettings)
{
    AppModel& m = make();
    EXPECT_FALSE(m.captureSwitch().capturing());
    EXPECT_FALSE(m.capture().monitor().enabled());
    EXPECT_EQ(m.maintenance().retentionDays(), 30);
    // The default exclusions are a set without a fixed order, so the text shown must be sorted to
    // come out the same at each start.
    QStringList defaultsSorted = CapturePolicy::defaultExcludedApps().values();
    std::sort(defaultsSorted.begin(), defaultsSorted.end());
    EXPECT_EQ(m.captureSwitch().excludedText(), defaultsSorted.join(QLatin1Char('\n')));
    EXPECT_EQ(m.capture().monitor().excludedApps(), CapturePolicy::defaultExcludedApps());
    EXPECT_FALSE(m.paste().directPaste());
    EXPECT_FALSE(m.captureSwitch().hideFromScreenSharing());
    // With no such time stored, the model takes the moment of the start and writes it down. The
    // cutoff for fresh items is that same moment.
    EXPECT_EQ(defaults.numberValue(QStringLiteral("lastSeenCopy")), double(start.toSecsSinceEpoch()));
    EXPECT_EQ(m.history().freshCutoff(), start);
    EXPECT_FALSE(defaults.contains(QStringLiteral("captureEnabled"))) << "reading writes nothing";
    EXPECT_EQ(m.maintenance().maintenanceInterval(), StoreMaintenance::hourlyMaintenance);
}

// Stored values are checked by type and not converted: the text "5" is no retention of 5 days, and
// the number 1 does not switch direct paste on. A number can also be refused for its value, as a
// retention of 0 or -4 is read as 30 days.
TEST_F(AppModelSettingsTest, StoredValuesOfEveryTypeReadAsTheirDefaultWhenMistyped)
{
    struct Case {
        const char* name;
        QString key;
        SettingsValue stored;
        std::function<void(AppModel&)> check;
    };
    const Case cases[] = {
        { "retention 0", QStringLiteral("retentionDays"), 0.0,
            [](AppModel& m) { EXPECT_EQ(m.maintenance().retentionDays(), 30); } },
        { "retention 5", QStringLiteral("retentionDays"), 5.0,
            [](AppModel& m) { EXPECT_EQ(m.maintenance().retentionDays(), 5); } },
        { "retention as text", QStringLiteral("retentionDays"), QStringLiteral("5"),
            [](AppModel& m) { EXPECT_EQ(m.maintenance().retentionDays(), 30); } },
        { "retention as Boolean", QStringLiteral("retentionDays"), true,
            [](AppModel& m) { EXPECT_EQ(m.maintenance().retentionDays(), 30); } },
        { "negative retention", QStringLiteral("retentionDays"), -4.0,
            [](AppModel& m) { EXPECT_EQ(m.maintenance().retentionDays(), 30); } },
        { "capture on", QStringLiteral("captureEnabled"), true,
            [](AppModel& m) {
                EXPECT_TRUE(m.captureSwitch().capturing());
                EXPECT_TRUE(m.capture().monitor().enabled());
            } },
        { "capture as text", QStringLiteral("captureEnabled"), QStringLiteral("true"),
            [](AppModel& m) { EXPECT_FALSE(m.captureSwitch().capturing()); } },
        { "hiding as text", QStringLiteral("hideFromScreenSharing"), QStringLiteral("yes"),
            [](AppModel& m) { EXPECT_FALSE(m.captureSwitch().hideFromScreenSharing()); } },
        { "direct paste as number", QStringLiteral("directPaste"), 1.0,
            [](AppModel& m) { EXPECT_FALSE(m.paste().directPaste()); } },
        { "exclusions as number", QStringLiteral("excludedApps"), 3.0,
            [](AppModel& m) {
                EXPECT_EQ(m.capture().monitor().excludedApps(), CapturePolicy::defaultExcludedApps());
            } },
        { "no exclusions", QStringLiteral("excludedApps"), QString(),
            [](AppModel& m) { EXPECT_TRUE(m.capture().monitor().excludedApps().isEmpty()); } },
        { "last seen as text", QStringLiteral("lastSeenCopy"), QStringLiteral("yesterday"),
            [this](AppModel& m) { EXPECT_EQ(m.history().freshCutoff(), start); } },
        // Numbers no time can be made of are read as absent, never converted out of range.
        { "last seen far beyond any date", QStringLiteral("lastSeenCopy"), 1e300,
            [this](AppModel& m) { EXPECT_EQ(m.history().freshCutoff(), start); } },
        { "last seen below zero", QStringLiteral("lastSeenCopy"), -1e300,
            [this](AppModel& m) { EXPECT_EQ(m.history().freshCutoff(), start); } },
        { "last seen infinite", QStringLiteral("lastSeenCopy"), std::numeric_limits<double>::infinity(),
            [this](AppModel& m) { EXPECT_EQ(m.history().freshCutoff(), start); } },
        { "last seen a year ago", QStringLiteral("lastSeenCopy"), double(start.toSecsSinceEpoch() - 31536000),
            [this](AppModel& m) { EXPECT_EQ(m.history().freshCutoff(), start.addSecs(-31536000)); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old model goes first, so that none is alive while its settings are replaced. The new
        // store then holds this case's key alone, set before make() reads it.
        model.reset();
        defaults = FakeSettingsStore();
        defaults.setValue(c.key, c.stored);
        c.check(make());
    }
}

TEST_F(AppModelSettingsTest, ExclusionTextGivesTheMonitorExactlyItsTrimmedLines)
{
    AppModel& m = make();
    // Splitting at the line breaks gives four pieces, two of them empty. The two names lose the
    // spaces and the tab around them, and the empty lines add no entry.
    m.captureSwitch().setExcludedText(QStringLiteral("  org.example.Vault  \n\n\t com.example.keys \n"));
    EXPECT_EQ(m.capture().monitor().excludedApps(),
        QSet<QString>({ QStringLiteral("org.example.Vault"), QStringLiteral("com.example.keys") }));
    // The settings keep the very text the switch shows, so a restart brings back the same text.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("excludedApps")), m.captureSwitch().excludedText());
    m.captureSwitch().setExcludedText(QString());
    EXPECT_TRUE(m.capture().monitor().excludedApps().isEmpty())
        << "an empty text excludes nothing, not even the defaults";
}

TEST_F(AppModelSettingsTest, SettersStoreTheirValueAndAnnounceIt)
{
    AppModel& m = make();
    QSignalSpy privacy(&m.captureSwitch(), &CaptureSwitch::privacyChanged);
    m.captureSwitch().setCapturing(true);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("captureEnabled")), true);
    EXPECT_TRUE(m.capture().monitor().enabled());
    m.captureSwitch().setHideFromScreenSharing(true);
    EXPECT_EQ(privacy.count(), 1);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("hideFromScreenSharing")), true);

    // Untrusted from here on, so switching direct paste on has a reason to ask for access. The
    // second call changes no value and still asks, which makes two requests for three calls.
    trust.trusted = false;
    m.paste().setDirectPaste(true);
    m.paste().setDirectPaste(true);
    m.paste().setDirectPaste(false);
    EXPECT_EQ(trust.requests, 2) << "each switch on while untrusted asks; switching off never does";
    EXPECT_EQ(defaults.boolValue(QStringLiteral("directPaste")), false);

    // The setting keeps the 0 as given, and the limit is applied only where the policy for the
    // store is made. Read back at a later start, a stored 0 gives 30 days, as the table of stored
    // values shows.
    m.maintenance().setRetentionDays(0);
    EXPECT_EQ(defaults.numberValue(QStringLiteral("retentionDays")), 0.0);
    EXPECT_EQ(m.maintenance().policy().retentionDays, 1) << "the store gets at least one day";
}

TEST_F(AppModelSettingsTest, PauseThenEnableLeavesNoTimerBehind)
{
    AppModel& m = make();
    m.captureSwitch().enable();
    m.captureSwitch().pause(Seconds(900));
    EXPECT_FALSE(m.captureSwitch().capturing());
    EXPECT_EQ(m.captureSwitch().pausedUntil(), start.addSecs(900));
    EXPECT_TRUE(m.captureSwitch().hasResumeTimer());

    // Turning capture on by hand has to drop the timer along with the end time. A timer left over
    // would fire at 900 seconds and undo whatever the user chose in the meantime.
    m.captureSwitch().enable();
    EXPECT_TRUE(m.captureSwitch().capturing());
    EXPECT_FALSE(m.captureSwitch().pausedUntil());
    EXPECT_FALSE(m.captureSwitch().hasResumeTimer());

    // Capture is switched off by hand, then time passes beyond the 900 seconds of the old pause.
    // It would come on again here if the timer had survived.
    m.captureSwitch().toggleCapture();
    scheduler.advance(Seconds(1000));
    EXPECT_FALSE(m.captureSwitch().capturing()) << "the cancelled pause never turns capture on later";
}

TEST_F(AppModelSettingsTest, TimedPauseEndsByItselfAndAnOpenPauseClearsIt)
{
    AppModel& m = make();
    m.captureSwitch().pause(Seconds(60));
    // Checks both sides of the limit: after 59 of 60 seconds the pause still holds, and the last
    // second ends it.
    scheduler.advance(Seconds(59));
    EXPECT_FALSE(m.captureSwitch().capturing());
    scheduler.advance(Seconds(1));
    EXPECT_TRUE(m.captureSwitch().capturing());
    EXPECT_FALSE(m.captureSwitch().pausedUntil());

    // The open pause replaces the timed one together with its timer. Twice the 60 seconds then
    // pass without capture coming back.
    m.captureSwitch().pause(Seconds(60));
    m.captureSwitch().pause(std::nullopt);
    EXPECT_FALSE(m.captureSwitch().pausedUntil());
    EXPECT_FALSE(m.captureSwitch().hasResumeTimer());
    scheduler.advance(Seconds(120));
    EXPECT_FALSE(m.captureSwitch().capturing());
}

// Settings that cannot be written (a full disk): turning history off holds for this run all the same, whether by
// the switch, a pause or the toggle, and a pause that ends by itself resumes; turning it on is taken back to what
// the file holds, and the switch that asked is told the value in force.
TEST_F(AppModelSettingsTest, HistoryTurnedOffStaysOffWhenTheSettingsCannotBeWritten)
{
    AppModel& m = make();
    m.captureSwitch().enable();
    ASSERT_TRUE(m.captureSwitch().capturing());
    QSignalSpy announced(&m.captureSwitch(), &CaptureSwitch::capturingChanged);
    QSignalSpy told(&defaults, &SettingsStore::writeFailed);
    // While this text is set, writing a setting fails and the stored values stay as they are.
    // Clearing it makes writing possible again.
    defaults.failure = QStringLiteral("No space left on device.");

    const std::vector<std::pair<const char*, std::function<void()>>> offs {
        { "the switch", [&] { m.captureSwitch().setCapturing(false); } },
        { "an open pause", [&] { m.captureSwitch().pause(std::nullopt); } },
        { "the toggle", [&] { m.captureSwitch().toggleCapture(); } },
    };
    for (const auto& [name, turnOff] : offs) {
        SCOPED_TRACE(name);
        // The file still says on, so turning on again is what it holds.
        m.captureSwitch().enable();
        ASSERT_TRUE(m.captureSwitch().capturing());
        // Turning capture on just before has announced itself too, so the spy is emptied to count
        // the one signal of the way off under test.
        announced.clear();
        turnOff();
        EXPECT_FALSE(m.captureSwitch().capturing());
        EXPECT_FALSE(m.capture().monitor().enabled()) << "a copy would be recorded";
        ASSERT_EQ(announced.size(), 1);
        EXPECT_FALSE(announced[0][0].toBool());
    }
    // None of the three ways off reached the file, and each of them had at least one failed write
    // to tell.
    EXPECT_EQ(defaults.boolValue(QStringLiteral("captureEnabled")), true);
    EXPECT_GE(told.size(), 3);

    // Capture is still off from the toggle. The pause adds a timer, and when it ends, capture goes
    // to what the file holds, which is on.
    m.captureSwitch().pause(Seconds(60));
    EXPECT_FALSE(m.capture().monitor().enabled());
    scheduler.advance(Seconds(60));
    EXPECT_TRUE(m.captureSwitch().capturing()) << "the timed pause ends as the file says";

    // On, where the file says off: taken back, and the switch that asked shows off again.
    defaults.failure.clear();
    // Writing works for this one call, so off is really stored and becomes the value that the
    // failed switch-on below falls back to.
    m.captureSwitch().setCapturing(false);
    defaults.failure = QStringLiteral("No space left on device.");
    announced.clear();
    m.captureSwitch().setCapturing(true);
    EXPECT_FALSE(m.captureSwitch().capturing());
    EXPECT_FALSE(m.capture().monitor().enabled());
    ASSERT_EQ(announced.size(), 1);
    EXPECT_FALSE(announced[0][0].toBool());
}

TEST_F(AppModelSettingsTest, DemoBuildNeverCapturesNorStoresTheSwitch)
{
    // Both settings are stored as on before the start, so the checks show that the demo build sets
    // them aside and does not merely use its defaults.
    ASSERT_TRUE(defaults.setValue(QStringLiteral("captureEnabled"), true));
    ASSERT_TRUE(defaults.setValue(QStringLiteral("directPaste"), true));
    AppModel& m = make(true);
    EXPECT_FALSE(m.captureSwitch().capturing());
    EXPECT_FALSE(m.paste().directPaste());
    // The writes made so far, with those of the set-up above, are cleared, so a captureEnabled
    // found afterwards can come only from the switch.
    defaults.writes.clear();
    m.captureSwitch().setCapturing(true);
    EXPECT_FALSE(m.capture().monitor().enabled());
    EXPECT_FALSE(defaults.writes.contains(QStringLiteral("captureEnabled")));
}

TEST_F(AppModelSettingsTest, UntrustedTextShortcutsKeepExactlyOneTrustTimer)
{
    const QString id = storeValue(store->insert(
        plainText(QStringLiteral("Kind regards")), QStringLiteral("Mail"), QStringLiteral("org.example.mail"), start));
    // The shortcut is stored before the model is made, so the model meets it at its start, without
    // access and with no choice made about the feature.
    storeValue(store->setShortcut(QStringLiteral("kr"), id));
    trust.trusted = false;
    AppModel& m = make();
    EXPECT_TRUE(prefs->capture().snippets()) << "a first shortcut switches the feature on for a user who never chose";
    EXPECT_EQ(m.line().message(), PlatformTexts::textShortcutsKeyAccess());
    ASSERT_EQ(m.shortcuts().snippets().size(), 1);
    EXPECT_TRUE(m.shortcuts().hasTrustTimer());
    // Updating the expander again while it waits must find the running timer and leave it. With a
    // second one, the count of pending tasks would grow with each call.
    const std::size_t tasks = scheduler.pendingCount();
    m.shortcuts().updateExpander();
    m.shortcuts().updateExpander();
    EXPECT_EQ(scheduler.pendingCount(), tasks);
    EXPECT_FALSE(m.shortcuts().expander().isRunning());

    trust.trusted = true;
    // One recheck period is enough: the timer fires, finds the access granted, starts the expander
    // and is gone.
    scheduler.advance(TextShortcuts::trustRecheck);
    EXPECT_FALSE(m.shortcuts().hasTrustTimer());
    EXPECT_TRUE(m.shortcuts().expander().isRunning());
}

TEST_F(AppModelSettingsTest, TrustFixedWhileRunningIsNotWaitedForOnATimer)
{
    // As on X11: the X server's extensions do not change while it runs.
    const QString id = storeValue(store->insert(
        plainText(QStringLiteral("Kind regards")), QStringLiteral("Mail"), QStringLiteral("org.example.mail"), start));
    storeValue(store->setShortcut(QStringLiteral("kr"), id));
    trust.trusted = false;
    // With fixed trust a later check could give no other answer, so the model shows its message
    // once and sets no timer.
    trust.fixed = true;
    AppModel& m = make();
    ASSERT_EQ(m.shortcuts().snippets().size(), 1);
    EXPECT_EQ(m.line().message(), PlatformTexts::textShortcutsKeyAccess());
    EXPECT_FALSE(m.shortcuts().hasTrustTimer());
    EXPECT_FALSE(m.shortcuts().expander().isRunning());
    // Ten recheck periods go by. A timer that set itself again would run about ten tasks in that
    // time, while the limit leaves room for two tasks of other kinds.
    const std::size_t ran = scheduler.ranCount();
    scheduler.advance(TextShortcuts::trustRecheck * 10);
    EXPECT_FALSE(m.shortcuts().hasTrustTimer());
    EXPECT_LE(scheduler.ranCount(), ran + 2) << "nothing re-arms for the life of the process";
}

// --- The capture road ------------------------------------------------------------------------------------

class AppModelCaptureTest : public AppModelFixture {
protected:
    // The switch is stored before make(), so the monitor is enabled from the start and a copy in
    // the test is picked up without a further step.
    AppModel& capturingModel()
    {
        defaults.setValue(QStringLiteral("captureEnabled"), true);
        return make();
    }
};

// All the cases share one history, so each is checked against everything stored before it. A
// stored copy must raise the capture count by one and give no notice; a refused one must give one
// notice and leave both the count and the history alone.
TEST_F(AppModelCaptureTest, CopiesTakeTheirRoadIntoTheHistory)
{
    front.front = RunningApplication { QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 4242 };
    AppModel& m = capturingModel();
    CaptureRules rules;
    rules.cleanLinks = true;
    rules.skipPatterns = { QStringLiteral("internal-only") };
    // The rules are set on a running model and have to apply to the next copy without a restart.
    prefs->capture().setRules(rules);

    struct Case {
        const char* name;
        QString copied;
        QString notice; // empty when stored
        QString stored;
    } cases[] = {
        { "plain text", QStringLiteral("first note"), {}, QStringLiteral("first note") },
        { "card number", QStringLiteral("4111 1111 1111 1111"),
            QStringLiteral("Not saved \u00b7 looks like a card number"), {} },
        { "access token", QStringLiteral("ghp_") + QString(36, QLatin1Char('a')),
            QStringLiteral("Not saved \u00b7 looks like an access token"), {} },
        { "skip pattern", QStringLiteral("this is internal-only text"),
            QStringLiteral("Not saved \u00b7 matches \u201Cinternal-only\u201D"), {} },
        { "tracked link", QStringLiteral("https://example.com/page?id=7&utm_source=mail"), {},
            QStringLiteral("https://example.com/page?id=7") },
    };
    QStringList expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int captured = captures->count();
        skips->clear();
        copy(c.copied);
        if (c.notice.isEmpty()) {
            // The stored texts come newest first, so a new one goes to the front. The tracked link
            // is expected without utm_source, while its id=7 stays.
            expected.prepend(c.stored);
            EXPECT_EQ(captures->count(), captured + 1) << m.line().message().toStdString();
            EXPECT_TRUE(skips->isEmpty());
        } else {
            ASSERT_EQ(skips->count(), 1);
            EXPECT_EQ(skips->first().first().toString(), c.notice);
            EXPECT_EQ(captures->count(), captured);
        }
        EXPECT_EQ(storedTexts(), expected);
        EXPECT_EQ(m.capture().pendingCaptures(), 0);
    }
    // The cleaned link went back to the clipboard, and that write was not taken as a new copy.
    ASSERT_EQ(board.currentItems().size(), 1);
    EXPECT_EQ(board.currentItems().first().representations.first().data, "https://example.com/page?id=7");
    // Gives the monitor two more seconds to look at the clipboard. Two of the five cases were
    // stored, the note and the cleaned link, and the cleaned link written back must not add a
    // third.
    scheduler.advance(Seconds(2));
    settle();
    EXPECT_EQ(storedTexts().size(), 2);
    EXPECT_EQ(m.history().clips().size(), 2) << "the list was reloaded after each capture";
    EXPECT_EQ(m.history().clips().first().source, QStringLiteral("Editor"));
}

TEST_F(AppModelCaptureTest, SensitiveTextIsStoredWhenTheUserKeepsIt)
{
    capturingModel();
    // The same number is refused in the test above. With this preference on, it is stored like
    // other text.
    prefs->capture().setStoreSensitive(true);
    copy(QStringLiteral("4111 1111 1111 1111"));
    EXPECT_EQ(storedTexts(), QStringList { QStringLiteral("4111 1111 1111 1111") });
}

TEST_F(AppModelCaptureTest, AnExcludedApplicationIsNeverRead)
{
    front.front = RunningApplication { QStringLiteral("org.example.Vault"), QStringLiteral("Vault"), 77 };
    AppModel& m = capturingModel();
    m.captureSwitch().setExcludedText(QStringLiteral("org.example.Vault"));
    int requests = 0;
    // Counts the requests for clipboard data. Checking the history alone would not do: the text
    // could have been read and then thrown away, and the rule is that the data is not even asked
    // for.
    board.onDataRequest = [&](int, const QString&) { ++requests; };
    copy(QStringLiteral("secret stuff"));
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(storedTexts().isEmpty());
}

TEST_F(AppModelCaptureTest, AutoPinPutsTheItemOnEveryExistingPinboardOfItsRules)
{
    front.front = RunningApplication { QStringLiteral("org.example.Design"), QStringLiteral("Design"), 5 };
    const Board first = storeValue(store->createBoard(QStringLiteral("Colours"), 1));
    const Board second = storeValue(store->createBoard(QStringLiteral("Type"), 2));
    capturingModel();
    CaptureRules rules;
    // Three rules fit the application in front, and one of them names a pinboard that does not
    // exist. It must be passed over without stopping the rule after it, and the rule for the other
    // application must add nothing.
    rules.autoPin = {
        { QStringLiteral("org.example.Design"), QStringLiteral("Design"), first.id },
        { QStringLiteral("org.example.Design"), QStringLiteral("Design"), QStringLiteral("deleted-board") },
        { QStringLiteral("org.example.Design"), QStringLiteral("Design"), second.id },
        { QStringLiteral("org.example.Other"), QStringLiteral("Other"), second.id },
    };
    prefs->capture().setRules(rules);
    copy(QStringLiteral("#ff8800"));
    EXPECT_TRUE(model->line().message().isEmpty()) << "a rule naming a deleted pinboard is no error";
    ASSERT_EQ(model->history().clips().size(), 1);
    // Compared as sets, because the order of the pinboards on an item does not matter here.
    EXPECT_EQ(QSet<QString>(
                  model->history().clips().first().boardIDs.begin(), model->history().clips().first().boardIDs.end()),
        QSet<QString>({ first.id, second.id }));
    EXPECT_EQ(model->history().counts().boards.value(first.id), 1);
}

TEST_F(AppModelCaptureTest, ACopyOfAKnownItemRefreshesItAndIsStillAnnounced)
{
    AppModel& m = capturingModel();
    copy(QStringLiteral("same words"));
    copy(QStringLiteral("other words"));
    copy(QStringLiteral("same words"));
    // Three copies make two items: the repeated text is not stored twice but moves back to the
    // front. The announcements go by copies, so there are three of them.
    EXPECT_EQ(storedTexts(), QStringList({ QStringLiteral("same words"), QStringLiteral("other words") }));
    EXPECT_EQ(captures->count(), 3);
    // Whether a capture makes a sound is a preference, so the expected number follows its value:
    // one for each of the three copies, or none at all.
    EXPECT_EQ(sounds.played.size(), prefs->notices().captureSound() ? 3 : 0);
    EXPECT_EQ(mascot->count(), 3);
    EXPECT_EQ(mascot->last().first().value<MascotState>(), MascotState::captured);
    EXPECT_EQ(m.history().clips().first().preview, QStringLiteral("same words"));
}

// A capture counts as pending until its outcome is known, and each outcome has to take it off the
// count once. The monitor reads nothing while two are pending, so a count that did not go back
// would in the end stop capture. The last step shows that it still runs.
TEST_F(AppModelCaptureTest, PendingCapturesAreCountedOnceOnEveryPath)
{
    AppModel& m = capturingModel();
    // One byte over the limit, the smallest size that has to be refused.
    const QByteArray huge(CapturePolicy::maxPayloadBytes + 1, 'x');
    struct Step {
        const char* name;
        std::function<void()> run;
    } steps[] = {
        { "stored", [&] { copy(QStringLiteral("one")); } },
        { "sensitive", [&] { copy(QStringLiteral("4111 1111 1111 1111")); } },
        { "too large",
            [&] {
                // Handed to the capture road directly and not through the clipboard, so the size
                // limit is met on this path.
                m.capture().store(
                    ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), huge } } }),
                    QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), true);
                settle();
                EXPECT_EQ(m.line().message(), QStringLiteral("This clipboard item exceeds the 16 MB capture limit."));
            } },
        { "stored again", [&] { copy(QStringLiteral("two")); } },
        { "auto-pin to a missing pinboard",
            [&] {
                CaptureRules rules;
                rules.autoPin = { { QString(), QStringLiteral("Unknown"), QStringLiteral("any") } };
                prefs->capture().setRules(rules);
                copy(QStringLiteral("three"));
                // The rules are emptied again, so that the last step runs without the one for the
                // missing pinboard.
                prefs->capture().setRules({});
            } },
        { "still capturing", [&] { copy(QStringLiteral("four")); } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        EXPECT_EQ(m.capture().pendingCaptures(), 0);
    }
    EXPECT_EQ(storedTexts(),
        QStringList({ QStringLiteral("four"), QStringLiteral("three"), QStringLiteral("two"), QStringLiteral("one") }))
        << "capture still runs after every mix of outcomes";
}

TEST_F(AppModelCaptureTest, AThirdCopyWaitsWhileTwoAreInFlightAndIsReadAfterwards)
{
    AppModel& m = capturingModel();
    // Two captures handed to the store directly fill the road; the store is held by a long transaction.
    m.capture().store(plainText(QStringLiteral("a")), QStringLiteral("X"), QStringLiteral("x"), false);
    m.capture().store(plainText(QStringLiteral("b")), QStringLiteral("X"), QStringLiteral("x"), false);
    // Nothing settles between the two calls, so both still count as pending. That is the limit at
    // which the monitor stops reading.
    EXPECT_EQ(m.capture().pendingCaptures(), 2);
    board.copy(plainText(QStringLiteral("c")).items());
    // One poll goes by with a new copy on the clipboard. The monitor must not lose it, only leave
    // it unread for now.
    scheduler.advance(ClipboardMonitor::pollInterval);
    EXPECT_FALSE(m.capture().monitor().isReading()) << "nothing is read while two captures are in flight";
    // The two captures finish and make room, and the waiting copy is then read. It is stored last
    // and so comes first in the list.
    settle();
    const QStringList stored = storedTexts();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.first(), QStringLiteral("c"));
}

TEST_F(AppModelCaptureTest, ACopyWhileTheHistoryOpensWaitsForIt)
{
    // The fixture's store is closed and the same file opened again. The result is held back, so
    // the model starts without a history.
    store.reset();
    auto opening = HistoryStore::open(dir.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, 1 << 28, 30));
    defaults.setValue(QStringLiteral("captureEnabled"), true);
    AppModel& m = make(false, false);
    board.copy(plainText(QStringLiteral("early copy")).items());
    scheduler.advance(ClipboardMonitor::pollInterval);
    settle();
    EXPECT_EQ(captures->count(), 0);
    m.capture().store(
        plainText(QStringLiteral("early screenshot")), QStringLiteral("Screenshots"), QStringLiteral("shots"), false);
    // This capture did not come through the monitor, so it cannot wait on the clipboard. It has to
    // be kept by the capture road and counted as pending until there is a store.
    EXPECT_EQ(m.capture().pendingCaptures(), 1);

    // takeResult() waits until the file is open. Attaching the store then has to bring in both the
    // copy still on the clipboard and the capture that was kept.
    store = std::move(*opening.takeResult());
    m.attachStore(*store);
    settle();
    QStringList stored = storedTexts();
    // The test does not ask for an order between the two, so they are sorted before they are
    // compared.
    stored.sort();
    EXPECT_EQ(stored, QStringList({ QStringLiteral("early copy"), QStringLiteral("early screenshot") }));
    EXPECT_EQ(m.history().clips().size(), 2);
    EXPECT_EQ(m.capture().pendingCaptures(), 0);
}

// A wall clock set ahead or back while the program runs ages nothing: set 40 days ahead, or 40 days or 2 years
// back and then put right, with two copies each time, it deletes none of the older items, and the copies keep
// their order. A real absence across a restart still ages the history.
TEST_F(AppModelCaptureTest, WrongWallClocksAgeNothingAndARealAbsenceDoes)
{
    AppModel& m = capturingModel();
    for (int i = 0; i < 5; ++i)
        copy(QStringLiteral("older %1").arg(i));
    QStringList copied;
    // A shift of 40 days is longer than the default retention of 30. A pass that trusted the
    // shifted time would take the older items for expired, or new copies for older than they are.
    for (const qint64 shift : { 40 * 86400LL, -40 * 86400LL, -730 * 86400LL }) {
        SCOPED_TRACE(shift);
        wallShift = shift;
        for (int i = 0; i < 2; ++i) {
            // The shift is part of the text, which keeps the copies of the three rounds apart. An
            // equal text would only refresh an item that is already there, and the sizes below
            // would not add up.
            copied.prepend(QStringLiteral("shifted %1 %2").arg(shift).arg(i));
            copy(copied.first());
        }
        wallShift = 0;
        copied.prepend(QStringLiteral("put right %1").arg(shift));
        copy(copied.first());
        // Runs the hourly pass after the clock is right again. Each round adds three copies, so 8,
        // 11 and 14 items must be there, the five older ones among them.
        scheduler.advance(StoreMaintenance::hourlyMaintenance);
        settle();
        EXPECT_EQ(storedTexts().mid(0, copied.size()), copied);
        EXPECT_EQ(storedTexts().size(), copied.size() + 5);
    }
    EXPECT_EQ(m.history().clips().size(), copied.size() + 5);

    // Forty days later the program starts again; the first copy finds the rest past their age.
    model.reset();
    // The fixture's time moves on while no model is alive, which makes this a real absence. The
    // stored capture switch is still on, so a plain make() is enough to capture again.
    start = start.addDays(40);
    make();
    copy(QStringLiteral("forty days on"));
    scheduler.advance(StoreMaintenance::hourlyMaintenance);
    settle();
    // All 14 items are more than 30 days old by now and go. The copy made after the restart is the
    // one that stays.
    EXPECT_EQ(storedTexts(), QStringList { QStringLiteral("forty days on") });
}

// Copies made while another program holds the history locked wait in memory, told once with the whole cause,
// and are stored in their order once the history can be written again.
TEST_F(AppModelCaptureTest, CopiesWaitWhileTheHistoryIsLockedAndAreStoredAfterwards)
{
    AppModel& m = capturingModel();
    QSignalSpy held(&m.capture(), &CaptureRoad::copiesHeld);
    copy(QStringLiteral("kept before"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath(QStringLiteral("history.sqlite")).toUtf8().constData(), &other), SQLITE_OK);
    // An exclusive transaction on a second connection keeps the model's store from using the file,
    // as another program would.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    copy(QStringLiteral("while locked"));
    copy(QStringLiteral("still locked"));
    const QString cause = StoreError::locked().errorDescription();
    EXPECT_EQ(m.line().message(), cause + QStringLiteral(" 2 copies wait in memory."));
    EXPECT_EQ(mascot->last().first().value<MascotState>(), MascotState::attention);
    ASSERT_EQ(held.count(), 1) << "told once while it lasts";
    EXPECT_EQ(held.first().first().toString(), cause);
    EXPECT_EQ(m.capture().heldCopies(), 2);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The held copies are tried again on a timer, so the end of the lock alone stores nothing
    // until this time has passed. Success also clears the message.
    scheduler.advance(CaptureRoad::heldRetry);
    settle();
    EXPECT_EQ(m.capture().heldCopies(), 0);
    EXPECT_TRUE(m.line().message().isEmpty());
    // Newest first, the held copies stand in the order they were made, after the one stored before
    // the lock.
    EXPECT_EQ(storedTexts(),
        QStringList({ QStringLiteral("still locked"), QStringLiteral("while locked"), QStringLiteral("kept before") }));
    copy(QStringLiteral("after the lock"));
    EXPECT_EQ(storedTexts().first(), QStringLiteral("after the lock"));
    EXPECT_EQ(held.count(), 1);
}

// At quit the held copies get a last try: stored when the history can be written again by then, and, when it
// still cannot, told in the log with their count.
TEST_F(AppModelCaptureTest, HeldCopiesGetALastTryAtQuit)
{
    // A Qt message handler is a plain function pointer, so the lambda below can capture nothing.
    // It reaches the list because the list is static, and for the same reason the list is cleared
    // by hand.
    static QStringList told;
    told.clear();
    // While this handler is installed, messages of other categories are dropped and not printed.
    // The previous handler is kept and put back at the end of the test.
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
              if (QByteArray(context.category) == "app.velmo.app.capture")
                  told.append(text);
          });
    for (const bool writable : { true, false }) {
        SCOPED_TRACE(writable);
        told.clear();
        AppModel& m = capturingModel();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(dir.filePath(QStringLiteral("history.sqlite")).toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        // The flag goes into the text as 1 or 0. Both rounds use the same history file, so without
        // it the second round would find the texts of the first.
        const QString first = QStringLiteral("held first %1").arg(writable);
        const QString second = QStringLiteral("held second %1").arg(writable);
        copy(first);
        copy(second);
        ASSERT_EQ(m.capture().heldCopies(), 2);
        // In the first round the lock ends before the shutdown, so the last try succeeds. In the
        // second it is still held and the copies cannot be written.
        if (writable)
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        m.shutdown();
        // Ends the lock of the second round, which would keep storedTexts() from reading the file.
        // In the first round no transaction is open any more, and the result of the call is not
        // looked at.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        const QStringList stored = storedTexts();
        if (writable) {
            EXPECT_EQ(m.capture().heldCopies(), 0);
            EXPECT_EQ(stored.mid(0, 2), QStringList({ second, first }));
            EXPECT_TRUE(told.filter(QStringLiteral("lost")).isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        } else {
            // The copies that could not be stored still count as held after the shutdown, and the
            // log names their number in one message.
            EXPECT_EQ(m.capture().heldCopies(), 2);
            EXPECT_FALSE(stored.contains(first));
            EXPECT_EQ(told.filter(QStringLiteral("2 copies held in memory could not be stored")).size(), 1)
                << told.join(QLatin1Char('\n')).toStdString();
        }
        // The reference m ends with the model here, and the next round starts with a new one on
        // the same history.
        model.reset();
    }
    qInstallMessageHandler(previous);
}

// The history's files deleted while the program runs: the next copy is stored in a history started again at the
// same place, not in the deleted file, and the user is told once; later copies follow it without a word.
TEST_F(AppModelCaptureTest, ADeletedHistoryTakesTheNextCopyAndIsToldOnce)
{
    AppModel& m = capturingModel();
    QSignalSpy told(&m.maintenance(), &StoreMaintenance::historySetAside);
    copy(QStringLiteral("before the deletion"));
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    // All three files must be there for this to pass: the database, its write-ahead log and the
    // shared memory file. The model keeps its store open meanwhile, so it could go on writing to
    // files that no longer have a name.
    for (const char* suffix : { "", "-wal", "-shm" })
        ASSERT_TRUE(QFile::remove(path + QLatin1String(suffix)));
    copy(QStringLiteral("after the deletion"));
    settle();
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.first().first().toString(), StoreError::reopened(path).errorDescription());
    copy(QStringLiteral("later"));
    // The text copied before the deletion is gone with its file. The list shows what the new
    // history at the same path holds.
    EXPECT_EQ(storedTexts(), QStringList({ QStringLiteral("later"), QStringLiteral("after the deletion") }));
    EXPECT_EQ(m.capture().heldCopies(), 0);
    EXPECT_EQ(told.count(), 1);
}

// The held copies stay within their bounds: past 100 copies or 64 MB the oldest go, and are counted.
TEST_F(AppModelCaptureTest, HeldCopiesStayWithinTheirBounds)
{
    settleLimit = 120'000; // copies of 10 MB read, checked and stored under the sanitizers on a busy machine
    AppModel& m = capturingModel();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath(QStringLiteral("history.sqlite")).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Three copies more than may be held, so the first three are dropped, and the message has to
    // give their number.
    for (int i = 0; i < CaptureRoad::maxHeldCopies + 3; ++i)
        copy(QStringLiteral("copy %1").arg(i));
    EXPECT_EQ(m.capture().heldCopies(), CaptureRoad::maxHeldCopies);
    EXPECT_EQ(m.capture().droppedHeldCopies(), 3);
    EXPECT_TRUE(m.line().message().endsWith(QStringLiteral(", 3 older dropped.")));
    // Seven copies of 10 MB pass the 64 MB: the small ones, older, go first, then the oldest large one.
    for (int i = 0; i < 8; ++i)
        copy(QString(10'000'000, QLatin1Char('a' + i)));
    // Six large copies make 60 MB and fit; the seventh makes 70. At that point the small ones left
    // are dropped first, then the copy of a's, and the eighth pushes out the b's. Together with
    // the three from before, that is 3 + 100 + 2 dropped.
    EXPECT_EQ(m.capture().heldCopies(), 6);
    EXPECT_EQ(m.capture().droppedHeldCopies(), 3 + CaptureRoad::maxHeldCopies + 2);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    scheduler.advance(CaptureRoad::heldRetry);
    settle();
    EXPECT_EQ(m.capture().heldCopies(), 0);
    QStringList firstLetters;
    // One letter tells the large copies apart: c to h are left, and newest first they read hgfedc.
    for (const QString& text : storedTexts())
        firstLetters.append(text.left(1));
    EXPECT_EQ(firstLetters.join(QString()), QStringLiteral("hgfedc"));
}

// --- The history list -------------------------------------------------------------------------------------

class AppModelListTest : public AppModelFixture {
protected:
    // Gives the items rising times, all before start: with a count of 5, item 0 lies five seconds
    // back and item 4 one second. The highest number is therefore the newest. The inserts are not
    // waited for one by one; settle() lets them all finish.
    void fill(int count)
    {
        for (int i = 0; i < count; ++i)
            store->insert(plainText(QStringLiteral("item %1").arg(i)), QStringLiteral("App"), QStringLiteral("app"),
                start.addSecs(-count + i));
        settle();
    }
};

TEST_F(AppModelListTest, PagesOfEightyAndReloadsThatKeepTheLength)
{
    fill(250);
    AppModel& m = make();
    m.history().refresh(false, true);
    settle();
    EXPECT_EQ(m.history().clips().size(), 80);
    EXPECT_TRUE(m.history().hasMore());
    EXPECT_EQ(m.history().totalCount(), 250);
    // Two calls in a row must bring one page, 160 items in all. The third call, after the first
    // has settled, makes it 240.
    m.history().loadMore();
    m.history().loadMore(); // while one page loads, a second asks for nothing
    settle();
    m.history().loadMore();
    settle();
    EXPECT_EQ(m.history().clips().size(), 240);

    m.capture().store(plainText(QStringLiteral("new one")), QStringLiteral("App"), QStringLiteral("app"), true);
    settle();
    EXPECT_EQ(m.history().clips().size(), 240) << "a capture reloads as many items as were shown";
    EXPECT_EQ(m.history().clips().first().preview, QStringLiteral("new one"));

    // With true as its second argument, a refresh goes back to the first page, however many items
    // were shown before.
    m.history().refresh(false, true);
    settle();
    EXPECT_EQ(m.history().clips().size(), 80);

    {

        // The query is read, changed and set as a whole. Setting it loads nothing by itself; the
        // list follows with the next refresh.
        ClipQuery edited = m.history().query();

        edited.text = QStringLiteral("item");

        m.history().setQuery(edited);
    }
    m.history().loadMore();
    settle();
    m.history().refresh(false, false);
    settle();
    EXPECT_EQ(m.history().clips().size(), 80) << "another filter starts over with one page";
}

TEST_F(AppModelListTest, AFullPageLeavesMoreThatTurnsOutEmpty)
{
    fill(80);
    AppModel& m = make();
    m.history().refresh(false, true);
    settle();
    // A page that comes back full is taken as a sign of more, although the 80 items are all there
    // are. The next page comes back empty and settles it.
    EXPECT_TRUE(m.history().hasMore());
    m.history().loadMore();
    settle();
    EXPECT_FALSE(m.history().hasMore());
    EXPECT_EQ(m.history().clips().size(), 80);
}

TEST_F(AppModelListTest, TwoQuickRefreshesApplyOneResultAndCompleteBoth)
{
    fill(5);
    AppModel& m = make();
    changes->clear();
    int completed = 0;
    // The first refresh is overtaken before its delay is over. Its future has to finish all the
    // same, or whoever waits for it would wait for ever, yet the list may change only once.
    whenReady(m.history().refresh(true, false), &m, [&] { ++completed; });
    {
        ClipQuery edited = m.history().query();
        edited.text = QStringLiteral("item 3");
        m.history().setQuery(edited);
    }
    whenReady(m.history().refresh(true, false), &m, [&] { ++completed; });
    // With true as its first argument, a refresh waits for this delay before it asks the store, so
    // several changes in a row lead to one query.
    scheduler.advance(HistoryList::debounceDelay);
    settle();
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(changes->count(), 1);
    ASSERT_EQ(m.history().clips().size(), 1);
    EXPECT_EQ(m.history().clips().first().preview, QStringLiteral("item 3"));
}

TEST_F(AppModelListTest, AStaleResultIsDropped)
{
    fill(5);
    AppModel& m = make();
    changes->clear();
    bool firstDone = false;
    {
        ClipQuery edited = m.history().query();
        edited.text = QStringLiteral("item 1");
        m.history().setQuery(edited);
    }
    // Sent without a delay, so this query may already be running when the next one is asked for.
    // Its result belongs to an older filter and must not reach the list, but its future still
    // finishes.
    whenReady(m.history().refresh(false, false), &m, [&] { firstDone = true; });
    {
        ClipQuery edited = m.history().query();
        edited.text = QStringLiteral("item 4");
        m.history().setQuery(edited);
    }
    m.history().refresh(false, false);
    // Taken after the second request. A result that arrives must leave the number as it is,
    // because the number tells which request the list is waiting for.
    const quint64 generation = m.history().generation();
    settle();
    EXPECT_TRUE(firstDone);
    EXPECT_EQ(changes->count(), 1);
    EXPECT_EQ(m.history().generation(), generation);
    ASSERT_EQ(m.history().clips().size(), 1);
    EXPECT_EQ(m.history().clips().first().preview, QStringLiteral("item 4"));

    // A page asked for before a reload is dropped too.
    fill(200);
    {
        ClipQuery edited = m.history().query();
        edited.text.clear();
        m.history().setQuery(edited);
    }
    m.history().refresh(false, true);
    settle();
    // The page belongs to the list before the reload. Added to the new one it would make 160
    // items. The loading flag has to be cleared as well, since a list that thinks it is loading
    // ignores further calls to loadMore().
    m.history().loadMore();
    m.history().refresh(false, true);
    settle();
    EXPECT_EQ(m.history().clips().size(), 80);
    EXPECT_FALSE(m.history().isLoadingMore());
}

TEST_F(AppModelListTest, CountsPerKindAndPinboard)
{
    storeValue(store->insert(plainText(QStringLiteral("words")), QStringLiteral("A"), QStringLiteral("a"), start));
    const QString link = storeValue(store->insert(
        plainText(QStringLiteral("https://example.com/")), QStringLiteral("A"), QStringLiteral("a"), start));
    storeValue(store->insert(
        plainText(QStringLiteral("int main() { return 0; }")), QStringLiteral("A"), QStringLiteral("a"), start));
    const Board pinboard = storeValue(store->createBoard(QStringLiteral("Links"), 0));
    storeValue(store->pin({ link }, pinboard.id, start));
    AppModel& m = make();
    {
        ClipQuery edited = m.history().query();
        // The filter leaves one item in the list. The counts must still cover all three, and the
        // text count takes in the line of code along with the plain words.
        edited.kind = ClipKind::link;
        m.history().setQuery(edited);
    }
    m.history().refresh(false, false);
    settle();
    EXPECT_EQ(m.history().clips().size(), 1);
    EXPECT_EQ(m.history().counts().all, 3) << "counts ignore the kind filter";
    EXPECT_EQ(m.history().counts().links, 1);
    EXPECT_EQ(m.history().counts().text, 2);
    EXPECT_EQ(m.history().counts().boards.value(pinboard.id), 1);
    EXPECT_EQ(m.history().boards(), QList<Board> { pinboard });
}

TEST_F(AppModelListTest, ADeletedPinboardAsTheFilterFallsBackToEverything)
{
    fill(3);
    const Board pinboard = storeValue(store->createBoard(QStringLiteral("Gone soon"), 3));
    AppModel& m = make();
    {
        ClipQuery edited = m.history().query();
        edited.boardID = pinboard.id;
        m.history().setQuery(edited);
    }
    m.history().refresh(false, false);
    settle();
    EXPECT_TRUE(m.history().clips().isEmpty());
    // The pinboard is deleted behind the list's back, while its id is still the filter. The next
    // refresh has to notice this, drop the filter and load everything.
    storeValue(store->deleteBoard(pinboard.id));
    changes->clear();
    int completed = 0;
    whenReady(m.history().refresh(false, false), &m, [&] { ++completed; });
    settle();
    EXPECT_FALSE(m.history().query().boardID);
    EXPECT_EQ(m.history().clips().size(), 3);
    // Dropping the filter on the way must not show: there is one change of the list and one
    // finished refresh, with no empty list announced in between.
    EXPECT_EQ(changes->count(), 1);
    EXPECT_EQ(completed, 1);
}

TEST_F(AppModelListTest, LoadUntilStopsAfterItsPages)
{
    fill(300);
    AppModel& m = make();
    m.history().refresh(false, true);
    settle();
    QList<bool> answers;
    ClipQuery last;
    last.limit = 1;
    // With 300 items, offset 299 is the last one, the oldest in the history.
    last.offset = 299;
    const QString oldest = storeValue(store->query(last)).first().id;
    // The item does not exist, so the search ends at its limit: the first page of 80 and two more
    // make 240, and the answer is false.
    whenReady(m.history().loadUntil(QStringLiteral("no-such-item"), 2), &m, [&](bool found) { answers.append(found); });
    settle();
    EXPECT_EQ(m.history().clips().size(), 240);
    // The oldest item is on the page after the 240 already loaded, so the search goes on from
    // there and stops long before its 40 pages.
    whenReady(m.history().loadUntil(oldest, 40), &m, [&](bool found) { answers.append(found); });
    settle();
    EXPECT_EQ(answers, QList<bool>({ false, true }));
}

TEST_F(AppModelListTest, SortOrderFollowsTheSetting)
{
    storeValue(store->insert(plainText(QStringLiteral("older")), QStringLiteral("A"), QStringLiteral("a"), start));
    storeValue(
        store->insert(plainText(QStringLiteral("newer")), QStringLiteral("A"), QStringLiteral("a"), start.addSecs(5)));
    // The same text again makes no third item but gives the first one a later copy time. It is now
    // first by last copy, at 9 seconds against 5, and second by first copy, at 0 against 5.
    storeValue(
        store->insert(plainText(QStringLiteral("older")), QStringLiteral("A"), QStringLiteral("a"), start.addSecs(9)));
    AppModel& m = make();
    m.history().refresh(false, false);
    settle();
    EXPECT_EQ(m.history().clips().first().preview, QStringLiteral("older"));
    prefs->shelf().setSortOrder(Preferences::SortOrder::firstCopied);
    m.history().refresh(false, false);
    settle();
    EXPECT_EQ(m.history().clips().first().preview, QStringLiteral("newer"));
}

TEST_F(AppModelListTest, TheShelfMarksNewItemsAndRevealsAnItemPagesAway)
{
    fill(200);
    AppModel& m = make();
    front.front = RunningApplication { QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 31 };
    FakeShelf shelf(m, front);
    // The shelf takes its hide time from the fixture's clock, so the time stored below can be
    // foretold to the second.
    shelf.hideTime = [this] { return clock(); };
    shelf.show(false);
    settle();
    // The application in front when the shelf opens becomes the paste target.
    EXPECT_EQ(m.paste().pasteTarget(), front.front);
    EXPECT_EQ(m.history().freshCutoff(), start);
    EXPECT_EQ(shelf.shownIDs.size(), 80);

    // Hiding the shelf stores the time up to which the user has seen the copies, and the next show
    // takes it as the cutoff for fresh items. Showing alone does not move it, as the check above
    // this step proves.
    scheduler.advance(Seconds(30));
    shelf.hide(true);
    EXPECT_EQ(defaults.numberValue(QStringLiteral("lastSeenCopy")), double(start.addSecs(30).toSecsSinceEpoch()));
    shelf.show(false);
    EXPECT_EQ(m.history().freshCutoff(), start.addSecs(30));

    ClipQuery oldest;
    oldest.limit = 1;
    // The last of 200 items is on the third page, while the shelf shows the first 80. Revealing it
    // has to load the pages between before the item can be found.
    oldest.offset = 199;
    const QString id = storeValue(store->query(oldest)).first().id;
    shelf.reveal(id);
    settle();
    EXPECT_EQ(shelf.revealed, (QList<std::pair<QString, bool>> { { id, true } }));
    EXPECT_TRUE(shelf.shownIDs.contains(id));
}

// --- Maintenance, errors and the search index ------------------------------------------------------------------

using AppModelMaintenanceTest = AppModelFixture;

TEST_F(AppModelMaintenanceTest, TheIntervalFollowsPerApplicationRetention)
{
    AppModel& m = make();
    EXPECT_EQ(m.maintenance().maintenanceInterval(), StoreMaintenance::hourlyMaintenance);
    CaptureRules rules;
    // A limit of ten minutes cannot be kept by an hourly pass, so a rule like this moves
    // maintenance to its shorter interval.
    rules.appRetention = { { QStringLiteral("org.example.chat"), QStringLiteral("Chat"), 10 } };
    prefs->capture().setRules(rules);
    m.maintenance().applyPolicy();
    EXPECT_EQ(m.maintenance().maintenanceInterval(), StoreMaintenance::frequentMaintenance);
    const std::size_t tasks = scheduler.pendingCount();
    m.maintenance().applyPolicy();
    EXPECT_EQ(scheduler.pendingCount(), tasks) << "the same rules leave the running timer alone";
    settle();

    // Items of that application older than ten minutes go at the next pass.
    storeValue(store->insert(
        plainText(QStringLiteral("chat line")), QStringLiteral("Chat"), QStringLiteral("org.example.chat"), clock()));
    // The item is eleven minutes old by then, past the ten of its rule and far from the general
    // retention in days, so it can only go by the rule.
    scheduler.advance(Seconds(11 * 60));
    settle();
    EXPECT_TRUE(storedTexts().isEmpty());

    prefs->capture().setRules({});
    m.maintenance().applyPolicy();
    EXPECT_EQ(m.maintenance().maintenanceInterval(), StoreMaintenance::hourlyMaintenance);
}

TEST_F(AppModelMaintenanceTest, RemindersDueOverAMinuteAgoAreRemoved)
{
    const QString recent = storeValue(
        store->insert(plainText(QStringLiteral("call back")), QStringLiteral("A"), QStringLiteral("a"), start));
    const QString old = storeValue(
        store->insert(plainText(QStringLiteral("pay bill")), QStringLiteral("A"), QStringLiteral("a"), start));
    make();
    // The time of the first hourly pass, worked out right after the model has started. Both
    // reminders are set from it: 30 seconds overdue stays within the minute, 61 seconds is just
    // past it.
    const QDateTime pass = clock().addMSecs(StoreMaintenance::hourlyMaintenance.count());
    storeValue(store->setReminder(recent, pass.addSecs(-30)));
    storeValue(store->setReminder(old, pass.addSecs(-61)));
    scheduler.advance(StoreMaintenance::hourlyMaintenance);
    settle();
    const auto stored = storeValue(store->reminders());
    EXPECT_TRUE(stored.contains(recent));
    EXPECT_FALSE(stored.contains(old));
}

TEST_F(AppModelMaintenanceTest, ReportedErrorsBecomeTheMessage)
{
    AppModel& m = make();
    struct Case {
        StoreError error;
        QString message;
    } cases[] = {
        { StoreError::tooLarge(), QStringLiteral("This clipboard item exceeds the 16 MB capture limit.") },
        { StoreError::storageFull(), QStringLiteral("This item is larger than your history\u2019s storage limit.") },
        { StoreError::sqlite(QStringLiteral("attempt to write a readonly database")),
            QStringLiteral("History storage: attempt to write a readonly database") },
        { StoreError::locked(), QStringLiteral("The history file is locked by another program.") },
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that each error must call for attention by itself, once.
        mascot->clear();
        m.maintenance().report(c.error);
        EXPECT_EQ(m.line().message(), c.message);
        ASSERT_EQ(mascot->count(), 1);
        EXPECT_EQ(mascot->first().first().value<MascotState>(), MascotState::attention);
    }
    // A plain text given to the message line is shown as it is, without the prefix that SQLite
    // errors get.
    m.line().report(QStringLiteral("The stored item could not be read."));
    EXPECT_EQ(m.line().message(), QStringLiteral("The stored item could not be read."));
}

TEST_F(AppModelMaintenanceTest, AnIndexErrorOnASoundIndexStartsOneCheckAndShowsTheError)
{
    AppModel& m = make();
    QSignalSpy messages(&m.line(), &MessageLine::messageChanged);
    mascot->clear();
    const StoreError damaged = StoreError::sqlite(QStringLiteral("database disk image is malformed"));
    // An error text of this kind points to the search index, so it is held back while the index is
    // checked. The second report comes while that check runs and joins it.
    m.maintenance().report(damaged);
    EXPECT_TRUE(m.maintenance().isRepairingSearch());
    m.maintenance().report(StoreError::sqlite(QStringLiteral("fts5: corrupt structure record")));
    EXPECT_TRUE(m.line().message().isEmpty()) << "nothing is shown while the check runs";
    settle();
    EXPECT_FALSE(m.maintenance().isRepairingSearch());
    // The index proves sound, so the error was not its fault and is shown after all. It is the
    // first of the two reports that appears.
    EXPECT_EQ(m.line().message(), QStringLiteral("History storage: database disk image is malformed"));
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(mascot->count(), 1) << "one check, not two";
}

TEST_F(AppModelMaintenanceTest, ADamagedIndexIsRebuiltQuietlyAtStartAndWithANoticeAfterAnError)
{
    for (int i = 0; i < 5; ++i)
        storeValue(store->insert(plainText(QStringLiteral("findable words %1").arg(i)), QStringLiteral("A"),
            QStringLiteral("a"), start.addSecs(i)));
    // The store is closed while the statement changes the file from outside. Two of the five rows
    // are taken from the content behind the search index, so index and content no longer agree.
    store.reset();
    sql(QStringLiteral(
        "DELETE FROM clip_search_content WHERE rowid IN (SELECT rowid FROM clip_search_content LIMIT 2)"));
    // Opening the history again meets the damage before the user has searched for anything, so it
    // is put right without a message.
    openStore();
    AppModel& m = make();
    EXPECT_TRUE(m.line().message().isEmpty()) << "the start-up repair shows nothing";
    EXPECT_TRUE(mascot->isEmpty());
    {
        ClipQuery edited = m.history().query();
        edited.text = QStringLiteral("findable");
        m.history().setQuery(edited);
    }
    m.history().refresh(false, false);
    settle();
    // All five items are found, the two whose rows were deleted among them, so the index was built
    // anew from the stored items.
    EXPECT_EQ(m.history().clips().size(), 5);

    // The store stays open this time, so the test waits for its answer before it changes the file
    // from outside.
    store->stats().waitForFinished();
    sql(QStringLiteral(
        "DELETE FROM clip_search_content WHERE rowid IN (SELECT rowid FROM clip_search_content LIMIT 2)"));
    // The user has met an error here, so unlike at the start the repair is told. The notice takes
    // the place of the error itself.
    m.maintenance().report(StoreError::sqlite(QStringLiteral("fts5: missing row 3 from content table")));
    settle();
    EXPECT_EQ(m.line().message(),
        QStringLiteral("Search index repaired \u00b7 copy the last item again if it\u2019s missing"));
    EXPECT_EQ(m.history().clips().size(), 5);
}

// --- Caches and shutdown ----------------------------------------------------------------------------------------

TEST(BoundedCacheTest, EvictsTheLeastRecentlyUsedPastEitherBound)
{
    // Holds a total cost of 100 and three entries; whichever is passed first makes an entry go.
    BoundedCache<QByteArray> cache(100, 3);
    cache.insert(QStringLiteral("a"), "a", 40);
    cache.insert(QStringLiteral("b"), "b", 40);
    // Looking an entry up counts as using it. Without this call, a would be the oldest and would
    // go in place of b.
    ASSERT_TRUE(cache.object(QStringLiteral("a")));
    cache.insert(QStringLiteral("c"), "c", 40); // over the cost: b, the least recently used, goes
    EXPECT_TRUE(cache.contains(QStringLiteral("a")));
    EXPECT_FALSE(cache.contains(QStringLiteral("b")));
    // Three entries of 40 would cost 120; without b it is 80.
    EXPECT_EQ(cache.totalCost(), 80);
    cache.insert(QStringLiteral("d"), "d", 1);
    cache.insert(QStringLiteral("e"), "e", 1); // over the count
    EXPECT_EQ(cache.count(), 3);
    // Costs more than the whole cache may hold, so it is not kept, and it must not push out the
    // others on its way.
    cache.insert(QStringLiteral("huge"), "h", 101);
    EXPECT_FALSE(cache.contains(QStringLiteral("huge")));
    // A new value under an old key replaces the cost as well and does not add to it: the total
    // goes from 42 to 46.
    cache.insert(QStringLiteral("e"), "e2", 5);
    EXPECT_EQ(cache.object(QStringLiteral("e")), QByteArray("e2"));
    EXPECT_EQ(cache.totalCost(), 40 + 1 + 5);
}

TEST_F(AppModelFixture, LinkMetadataWithPicturesStaysWithinTheCacheBounds)
{
    AppModel& m = make();
    // The pictures of 2000 entries come to about 404 MB. The cache must keep to its limits while
    // they are added and still hold the newest entry at the end.
    for (int i = 0; i < 2000; ++i) {
        LinkMeta meta { QStringLiteral("Title"), QStringLiteral("Summary"), QStringLiteral("site"),
            QByteArray(200'000, 'p'), QByteArray(2000, 'i'), true };
        m.paste().linkMetaCache().insert(QString::number(i), meta, CopyPaste::cost(meta));
    }
    EXPECT_LE(m.paste().linkMetaCache().totalCost(), CopyPaste::linkMetaCacheCost);
    EXPECT_LE(m.paste().linkMetaCache().count(), CopyPaste::linkMetaCacheCount);
    EXPECT_TRUE(m.paste().linkMetaCache().contains(QStringLiteral("1999")));
}

TEST_F(AppModelFixture, ShutdownStopsEveryTimerAndTheMonitor)
{
    defaults.setValue(QStringLiteral("captureEnabled"), true);
    AppModel& m = make();
    // Leaves two things waiting, the end of the pause and a delayed refresh, so that the shutdown
    // has timers to stop besides that of maintenance.
    m.captureSwitch().pause(Seconds(600));
    m.history().refresh(true, false);
    m.shutdown();
    EXPECT_FALSE(m.capture().monitor().enabled());
    EXPECT_FALSE(m.captureSwitch().hasResumeTimer());
    EXPECT_FALSE(m.maintenance().maintenanceInterval());
    // Passes both the 600 seconds of the pause and the 3600 of the hourly pass. A timer left
    // running would turn capture on or start work on a model that has been shut down.
    scheduler.advance(Seconds(4000));
    settle();
    EXPECT_FALSE(m.captureSwitch().capturing());
}

} // namespace
