// Item edits and clearing, pinboards, text shortcuts, reminders and paste in sequence, on a real history file
// with fake platform services.
#include "platform/FutureReply.h"
#include "support/AppModelFixture.h"
#include "support/FakeNotificationCenter.h"

#include "app/services/ReminderCenter.h"
#include "capture/PasteStack.h"
#include "capture/SnippetExpander.h"

#include <QBuffer>
#include <QImage>

using namespace velmo;
using namespace velmo::test;

namespace {

// Builds a payload of one item with a single PNG representation. The colour is what makes two
// pictures differ, so tests pass a different one for each picture. The image format has no alpha
// channel, so 0xff0000 without alpha bits is still an opaque red.
ClipboardPayload picture(QRgb colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    // The buffer writes straight into `png`, so the array holds the whole encoded picture once
    // save() returns and must outlive the buffer.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return ClipboardPayload({ { Representation { QStringLiteral("public.png"), png } } });
}

// Adds a real reminder center over a fake notification service to the base fixture, plus helpers
// that write to and read from the store behind the model's back. The model works asynchronously,
// so a test calls settle() after asking for something and before checking it.
class AppModelEditsTest : public AppModelFixture {
protected:
    // The members declared below are already constructed when this body runs, and no test has
    // called make() yet, so the pointer is in place before the model is built.
    AppModelEditsTest() { reminders = &center; }

    // Stores an item copied `secondsAgo` before the start.
    QString add(const ClipboardPayload& payload, int secondsAgo = 0)
    {
        // A larger `secondsAgo` means an older copy: 7200 lies before 3600, which lies before 0.
        // The tests on copy order depend on this and not on the order of insertion.
        return storeValue(store->insert(
            payload, QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), start.addSecs(-secondsAgo)));
    }
    QString add(const QString& text, int secondsAgo = 0) { return add(plainText(text), secondsAgo); }

    // Reads the item as the store holds it now, by scanning a query for the id; an unknown id
    // gives a default-constructed Clip. The result is a snapshot, so a test calls this again after
    // a change, or keeps an earlier result on purpose to play a caller with outdated data.
    Clip clip(const QString& id)
    {
        ClipQuery all;
        // Far above the number of items a test here adds, so the scan is not cut short before it
        // reaches the wanted id.
        all.limit = 100'000;
        for (const Clip& c : storeValue(store->query(all)))
            if (c.id == id)
                return c;
        return Clip {};
    }

    // Must stay declared before `center`, which is built from it: members are constructed in
    // declaration order and destroyed in reverse.
    FakeNotificationCenter notifications;
    // The time is passed as a function that asks clock() on each call, not as a value fixed when
    // the fixture is built.
    ReminderCenter center { notifications, scheduler, session, [this] { return clock(); } };
};

// --- Messages --------------------------------------------------------------------------------------------------

TEST_F(AppModelEditsTest, KeptDescriptionsListTheirPartsWithoutPlurals)
{
    struct Case {
        KeptItems kept;
        QString text;
    };
    // The first number is the total and appears alone when the four parts are zero. The parts
    // follow as saved, pinned, with a reminder and with a shortcut. Zero parts are left out and
    // the last one is joined by "and": { 6, 2, 1, 0, 3 } skips the reminders and gives "2 saved, 1
    // pinned and 3 with a text shortcut".
    const Case cases[] = {
        { { 4, 0, 0, 0, 0 }, QStringLiteral("4") },
        { { 1, 1, 0, 0, 0 }, QStringLiteral("1 saved") },
        { { 3, 2, 0, 1, 0 }, QStringLiteral("2 saved and 1 with a reminder") },
        { { 6, 2, 1, 0, 3 }, QStringLiteral("2 saved, 1 pinned and 3 with a text shortcut") },
        { { 9, 1, 1, 1, 1 }, QStringLiteral("1 saved, 1 pinned, 1 with a reminder and 1 with a text shortcut") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemEdits::keptDescription(c.kept), c.text);
}

TEST_F(AppModelEditsTest, ErasingCountsWhatWentInTheSingularOnlyForOne)
{
    struct Case {
        int clearable;
        QString message;
    };
    const Case cases[] = {
        { 0, QStringLiteral("Erased 0 items") },
        { 1, QStringLiteral("Erased 1 item") },
        { 3, QStringLiteral("Erased 3 items") },
    };
    AppModel& m = make();
    // The saved item survives all three rounds, which is why the store and the list hold exactly
    // one item after each erase, and why it must not show up in the counts.
    const QString kept = add(QStringLiteral("kept"));
    storeValue(store->setSaved(kept, true));
    // Runs on across the rounds so that no text is repeated: the second round adds "loose 0", the
    // third "loose 1" to "loose 3".
    int n = 0;
    for (const Case& c : cases) {
        for (int i = 0; i < c.clearable; ++i)
            add(QStringLiteral("loose %1").arg(n++));
        m.edits().eraseHistory();
        settle();
        EXPECT_EQ(m.line().message(), c.message);
        EXPECT_EQ(storedTexts(), QStringList { QStringLiteral("kept") });
        ASSERT_EQ(m.history().clips().size(), 1) << "the list is refreshed";
    }
}

// Five items are stored: one picture free to go, two saved pictures, one picture with a reminder
// and one text. The first clear removes one and leaves four. The second finds nothing to delete
// but still reports what it kept.
TEST_F(AppModelEditsTest, ClearingAKindTellsDeletedAndKept)
{
    AppModel& m = make();
    add(picture(0xff0000));
    const QString saved1 = add(picture(0x00ff00));
    const QString saved2 = add(picture(0x0000ff));
    const QString reminded = add(picture(0xffff00));
    add(QStringLiteral("a text stays"));
    storeValue(store->setSaved(QStringList { saved1, saved2 }, true));
    storeValue(store->setReminder(reminded, start.addSecs(3600)));

    // The last argument decides about saved and reminded items: false spares and counts them, true
    // deletes them too, as the next test does. The two words are the singular and the plural for
    // the message, and zero takes the plural.
    m.edits().clear(ClipKind::image, false, { QStringLiteral("image"), QStringLiteral("images") }, false);
    settle();
    EXPECT_EQ(m.line().message(), QStringLiteral("Deleted 1 image \u00b7 kept 2 saved and 1 with a reminder"));
    EXPECT_EQ(storedTexts().size(), 4);

    m.edits().clear(ClipKind::image, false, { QStringLiteral("image"), QStringLiteral("images") }, false);
    settle();
    EXPECT_EQ(m.line().message(), QStringLiteral("Deleted 0 images \u00b7 kept 2 saved and 1 with a reminder"));
}

TEST_F(AppModelEditsTest, ClearingKeptItemsWithdrawsTheRemindersOfWhatWentAndKeepsTheOthers)
{
    AppModel& m = make();
    const QString image = add(picture(0xff0000));
    const QString text = add(QStringLiteral("a text with a reminder"));
    // Set through the model and not by writing the store row, because the center must know both
    // reminders as pending before the clear can withdraw one.
    m.reminders().remind(clip(image), start.addSecs(3600));
    m.reminders().remind(clip(text), start.addSecs(3600));
    settle();
    ASSERT_TRUE(center.isPending(image));
    ASSERT_TRUE(center.isPending(text));

    m.edits().clear(ClipKind::image, false, { QStringLiteral("image"), QStringLiteral("images") }, true);
    settle();
    EXPECT_EQ(m.line().message(), QStringLiteral("Deleted 1 image")) << "no kept part when kept items go too";
    EXPECT_FALSE(center.isPending(image));
    // The text is outside the cleared kind, so its reminder must stay: withdrawing has to follow
    // the ids that were deleted, not everything that is pending.
    EXPECT_TRUE(center.isPending(text));
    EXPECT_EQ(m.history().clips().size(), 1);
}

TEST_F(AppModelEditsTest, EmptyingAPinboardAndRemovingShortcutsCountWhatWent)
{
    AppModel& m = make();
    const QStringList ids { add(QStringLiteral("one")), add(QStringLiteral("two")), add(QStringLiteral("three")) };
    const Board work = storeValue(store->createBoard(QStringLiteral("Work"), 2));
    // `pinned` holds the items to pin in the first table and the items to bind in the second, so
    // one type serves both loops.
    struct Case {
        QStringList pinned;
        QString message;
    };
    const Case cases[] = {
        { {}, QStringLiteral("Removed 0 items from Work") },
        { { ids[0] }, QStringLiteral("Removed 1 item from Work") },
        { ids, QStringLiteral("Removed 3 items from Work") },
    };
    for (const Case& c : cases) {
        // The board is empty again at the start of each round because the round before unpinned
        // everything. The counts are therefore 0, 1 and 3, although ids[0] is pinned in two of the
        // rounds.
        storeValue(store->pin(c.pinned, work.id, start));
        m.edits().unpinAll(work);
        settle();
        EXPECT_EQ(m.line().message(), c.message);
    }

    const Case shortcuts[] = {
        { {}, QStringLiteral("Removed 0 text shortcuts") },
        { { ids[0] }, QStringLiteral("Removed 1 text shortcut") },
        { ids, QStringLiteral("Removed 3 text shortcuts") },
    };
    // All items of a round share the one abbreviation ";x", so a count of 3 shows that bound items
    // are counted, not distinct abbreviations.
    for (const Case& c : shortcuts) {
        // With no items there is nothing to bind, and the round checks that removing from an empty
        // set still reports zero.
        if (!c.pinned.isEmpty())
            storeValue(store->setShortcut(QStringLiteral(";x"), c.pinned));
        m.shortcuts().removeAllShortcuts();
        settle();
        EXPECT_EQ(m.line().message(), c.message);
        EXPECT_TRUE(m.shortcuts().snippets().isEmpty());
    }
}

// --- Deleting ----------------------------------------------------------------------------------------------------

TEST_F(AppModelEditsTest, DeletingWithdrawsTheRemindersOfEveryDeletedItemAndReloadsShortcuts)
{
    AppModel& m = make();
    const QString a = add(QStringLiteral("a"));
    const QString b = add(QStringLiteral("b"));
    const QString c = add(QStringLiteral("c"));
    const Clip before = clip(a); // taken before the reminder was set: shows none
    m.reminders().remind(clip(a), start.addSecs(600));
    m.reminders().remind(clip(c), start.addSecs(600));
    storeValue(store->setShortcut(QStringLiteral(";b"), b));
    // The shortcut was written straight to the store, so the model's list has to be reloaded
    // before the test can see it there and later watch it disappear.
    m.shortcuts().reloadSnippets();
    settle();
    ASSERT_EQ(m.shortcuts().snippets().size(), 1);

    // `before` says the item has no reminder although one is pending by now. Withdrawal therefore
    // cannot rely on the reminder field of the clips passed in.
    m.edits().remove({ before, clip(b) });
    settle();
    EXPECT_FALSE(center.isPending(a)) << "the caller's copy showed no reminder, the item had one";
    EXPECT_TRUE(center.isPending(c));
    // The notification identifier is the item's id behind the prefix "reminder.", which ties a
    // shown or withdrawn notification to its item.
    EXPECT_TRUE(notifications.withdrawn.contains(QStringLiteral("reminder.") + a));
    EXPECT_TRUE(m.shortcuts().snippets().isEmpty());
    EXPECT_EQ(storedTexts(), QStringList { QStringLiteral("c") });
}

// --- Pinboards ---------------------------------------------------------------------------------------------------

TEST_F(AppModelEditsTest, PinboardNamesAreCleanedAndColoursKeptAsGiven)
{
    AppModel& m = make();
    const QString id = add(QStringLiteral("pinned"));
    std::optional<Board> made;
    // The same clip is passed twice and must be pinned once, so its board list holds a single id.
    // The new board arrives through the future, and `made` stays empty if the answer never comes.
    whenReady(m.edits().createBoard(QStringLiteral("  Trip  "), 3, { clip(id), clip(id) }), &m,
        [&](const Board& b) { made = b; });
    settle();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, QStringLiteral("Trip"));
    EXPECT_EQ(m.history().boards(), QList<Board> { *made });
    EXPECT_EQ(clip(id).boardIDs, QStringList { made->id });

    const QString fifty = QString(50, QLatin1Char('n'));
    struct Case {
        QString name;
        int color;
        QString stored;
    };
    // Names are trimmed, a blank one becomes "Untitled", and 50 characters are cut to the first
    // 40. Colours outside the palette are stored unchanged, here -1 and 9.
    const Case cases[] = {
        { QStringLiteral("   "), 0, QStringLiteral("Untitled") },
        { fifty, 8, fifty.left(40) },
        { QStringLiteral("Minus"), -1, QStringLiteral("Minus") },
        { QStringLiteral("Nine"), 9, QStringLiteral("Nine") },
    };
    for (const Case& c : cases) {
        // `*made` still carries the first name and colour in every round, so the update has to
        // find the board by its id and not by comparing the old values.
        m.edits().updateBoard(*made, c.name, c.color);
        settle();
        ASSERT_EQ(m.history().boards().size(), 1);
        EXPECT_EQ(m.history().boards()[0].name, c.stored);
        EXPECT_EQ(m.history().boards()[0].color, c.color) << "stored as given; the palette reads it wrapped";
    }
    // Indexes wrap over nine colours, 0 to 8, in both directions: 9 becomes 0, and -10 plus 18
    // becomes 8. A plain C++ remainder would give -1 for both -1 and -10, so negative values need
    // shifting into range.
    EXPECT_EQ(Board::paletteIndex(-1), 8);
    EXPECT_EQ(Board::paletteIndex(9), 0);
    EXPECT_EQ(Board::paletteIndex(-10), 8);

    std::optional<Board> blank;
    whenReady(m.edits().createBoard(QStringLiteral("\n\t"), 1, {}), &m, [&](const Board& b) { blank = b; });
    settle();
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->name, QStringLiteral("Untitled"));

    {

        ClipQuery edited = m.history().query();

        // Opens the pinboard in the list, so that deleting it has a filter to clear. Without this
        // the check on `boardID` below would pass with nothing done.
        edited.boardID = made->id;

        m.history().setQuery(edited);
    }
    m.edits().deleteBoard(*made);
    settle();
    EXPECT_FALSE(m.history().query().boardID) << "the open pinboard's filter goes with it";
    EXPECT_EQ(m.history().boards(), QList<Board> { *blank });
}

// --- Text shortcuts ----------------------------------------------------------------------------------------------

TEST_F(AppModelEditsTest, BindingRefusesBadAbbreviationsAndVanishedItemsAndNumbersInCopyOrder)
{
    AppModel& m = make();
    // Inserted as ten, nine, eleven but copied in the order nine, ten, eleven, so an
    // implementation that numbers by insertion or by argument order gives a different result.
    const QString ten = add(QStringLiteral("ten"), 3600);
    const QString nine = add(QStringLiteral("nine"), 7200);
    const QString eleven = add(QStringLiteral("eleven"), 0);
    struct Case {
        QString abbreviation;
        QList<Clip> items;
        std::optional<QString> error;
    };
    // An id the store has never held stands for an item deleted since the caller read it.
    Clip gone;
    gone.id = QStringLiteral("00000000-0000-0000-0000-000000000000");
    // The first two cases sit one step outside the allowed length, with 1 and 33 characters
    // against limits of 2 and 32. A single vanished item and one among several get different
    // messages. The mixed list is refused as a whole: `ten` exists but is not bound either.
    const Case cases[] = {
        { QStringLiteral("x"), { clip(ten) }, QStringLiteral("Use at least 2 characters.") },
        { QString(33, QLatin1Char('a')), { clip(ten) }, QStringLiteral("Use 32 characters or fewer.") },
        { QStringLiteral("my sig"), { clip(ten) }, QStringLiteral("Shortcuts can\u2019t contain spaces.") },
        { QStringLiteral(";hi"), { gone }, QStringLiteral("History storage: This item is no longer in your history.") },
        { QStringLiteral(";hi"), { clip(ten), gone },
            QStringLiteral("History storage: One of these items is no longer in your history.") },
    };
    for (const Case& c : cases) {
        const auto answer = m.shortcuts().setShortcut(c.abbreviation, c.items);
        settle();
        // Checked before result() is read, because result() on an unfinished future blocks and
        // would hang the test instead of failing it.
        ASSERT_TRUE(answer.isFinished()) << c.abbreviation.toStdString();
        EXPECT_EQ(answer.result(), c.error) << c.abbreviation.toStdString();
        EXPECT_TRUE(m.shortcuts().snippets().isEmpty());
    }
    EXPECT_FALSE(prefs->capture().snippets()) << "a refused binding switches nothing on";

    // The spaces around the abbreviation are trimmed, unlike the inner space refused above. `ten`
    // is given twice, and the order of the arguments is not the copy order.
    const auto answer
        = m.shortcuts().setShortcut(QStringLiteral("  ;sig "), { clip(ten), clip(eleven), clip(nine), clip(ten) });
    settle();
    ASSERT_TRUE(answer.isFinished());
    // The future carries an error text, so an empty optional means the binding succeeded.
    EXPECT_FALSE(answer.result());
    QStringList order;
    for (const Snippet& s : m.shortcuts().snippets())
        order.append(s.clipID);
    EXPECT_EQ(order, (QStringList { nine, ten, eleven })) << "oldest copy first; a repeated id counts once";
    EXPECT_EQ(m.shortcuts().snippets()[0].abbreviation, QStringLiteral(";sig"));
    EXPECT_TRUE(prefs->capture().snippets());
    EXPECT_EQ(m.shortcuts().expander().snippets().value(QStringLiteral(";sig")).size(), 3)
        << "the expander has it at once";
    EXPECT_TRUE(m.shortcuts().expander().isRunning());
    // The ids in the second argument are left out of the count: three items use ";sig", and
    // without `ten` two remain. An abbreviation in other letter case counts as a different one, so
    // ";SIG" has no users.
    EXPECT_EQ(m.shortcuts().shortcutUsers(QStringLiteral(";sig"), { ten }), 2);
    EXPECT_EQ(m.shortcuts().shortcutUsers(QStringLiteral(";SIG"), {}), 0);

    m.shortcuts().removeShortcuts({ nine, ten });
    settle();
    ASSERT_EQ(m.shortcuts().snippets().size(), 1);
    EXPECT_EQ(m.shortcuts().snippets()[0].clipID, eleven);
}

// --- Reminders ---------------------------------------------------------------------------------------------------

TEST_F(AppModelEditsTest, AReminderIsStoredShownAtItsTimeAndShownOnce)
{
    AppModel& m = make();
    const QString id = add(QStringLiteral("call the bank"));
    // Attached before the reminder is set, so it would also catch a signal that came too early,
    // and the count of one covers the whole test.
    QSignalSpy fired(&center, &ReminderCenter::fired);
    m.reminders().remind(clip(id), start.addSecs(120));
    settle();
    EXPECT_EQ(clip(id).reminder, start.addSecs(120));
    m.reminders().remind(clip(id), start.addSecs(300));
    settle();
    EXPECT_EQ(storeValue(store->reminders()).value(id), start.addSecs(300)) << "one row per item, replaced";

    // 299 seconds is past the first time of 120 and one second short of the new time of 300. A
    // timer left over from the first call would have posted by now; one more second reaches the
    // replacement.
    scheduler.advance(std::chrono::seconds(299));
    settle();
    EXPECT_TRUE(notifications.posted.isEmpty()) << "the first time was replaced";
    scheduler.advance(std::chrono::seconds(1));
    settle();
    ASSERT_EQ(notifications.posted.size(), 1);
    EXPECT_EQ(notifications.posted[0].identifier, QStringLiteral("reminder.") + id);
    EXPECT_EQ(fired.size(), 1);
    EXPECT_TRUE(storeValue(store->reminders()).isEmpty()) << "a shown reminder is not shown again";
}

TEST_F(AppModelEditsTest, AReminderOfAVanishedItemIsWithdrawnAndRefusedNotificationsStoreNothing)
{
    AppModel& m = make();
    const QString id = add(QStringLiteral("soon gone"));
    // Taken while the item still exists, then used after its removal, as a caller with an outdated
    // list would do.
    const Clip item = clip(id);
    storeValue(store->remove(id));
    m.reminders().remind(item, start.addSecs(60));
    settle();
    EXPECT_FALSE(center.isPending(id)) << "no row was stored, so no notification may come";
    EXPECT_TRUE(storeValue(store->reminders()).isEmpty());

    const QString kept = add(QStringLiteral("still here"));
    // The service now refuses, and the refusal must come before anything is stored: a row left
    // behind would be found at the next launch for a reminder the user was told cannot be shown.
    notifications.allowed = false;
    m.reminders().remind(clip(kept), start.addSecs(60));
    settle();
    EXPECT_EQ(m.line().message(),
        QStringLiteral("No notification service runs on this desktop, so reminders can’t be shown."));
    EXPECT_FALSE(center.isPending(kept));
    EXPECT_TRUE(storeValue(store->reminders()).isEmpty());
}

TEST_F(AppModelEditsTest, ARemindersThatFellDueWhileNotRunningIsShownAtTheNextLaunchOnce)
{
    const QString missed = add(QStringLiteral("missed"));
    const QString ahead = add(QStringLiteral("ahead"));
    // Both rows are written before a model exists, so the launch in make() has to find them by
    // itself: one is an hour overdue and is shown at once, the other stays pending.
    storeValue(store->setReminder(missed, start.addSecs(-3600)));
    storeValue(store->setReminder(ahead, start.addSecs(3600)));

    make();
    ASSERT_EQ(notifications.posted.size(), 1);
    EXPECT_EQ(notifications.posted[0].identifier, QStringLiteral("reminder.") + missed);
    EXPECT_TRUE(center.isPending(ahead));
    EXPECT_EQ(center.dueOf(ahead), start.addSecs(3600));

    // Ends the first run before the second begins. The store, the center and the fake
    // notifications live on, so the posted count still holds the one from the first launch and
    // must not grow.
    model.reset();
    notifications.allowed = false; // no service at this launch: the reminder still waits for its time
    make();
    EXPECT_EQ(notifications.posted.size(), 1) << "shown once, not at every launch";
    EXPECT_TRUE(center.isPending(ahead));
}

TEST_F(AppModelEditsTest, CancellingWithdrawsAndRemovesTheRow)
{
    AppModel& m = make();
    const QString id = add(QStringLiteral("later"));
    m.reminders().remind(clip(id), start.addSecs(60));
    settle();
    m.reminders().cancelReminder(clip(id));
    settle();
    EXPECT_FALSE(center.isPending(id));
    EXPECT_TRUE(storeValue(store->reminders()).isEmpty());
    // Goes past the cancelled time of 60 seconds, so a timer that outlived the cancelling would
    // post here.
    scheduler.advance(std::chrono::seconds(120));
    settle();
    EXPECT_TRUE(notifications.posted.isEmpty());
}

// --- Permissions and paste in sequence -------------------------------------------------------------------------

TEST_F(AppModelEditsTest, MissingPermissionsNameOnlyWhatWaitsForTrust)
{
    AppModel& m = make();
    // Lacking trust is not reported by itself, only once a feature needs it. Each feature switched
    // on below joins the same entry, with paste in sequence listed first, and granting trust
    // empties the list while both stay wanted.
    trust.trusted = false;
    EXPECT_TRUE(m.missingPermissions().isEmpty());
    m.paste().setDirectPaste(true);
    const QList<MissingPermission> directOnly { { MissingPermission::Kind::accessibility,
        { QStringLiteral("pasting directly into apps") } } };
    EXPECT_EQ(m.missingPermissions(), directOnly);
    m.paste().setSequenceWanted(true);
    EXPECT_EQ(m.missingPermissions()[0].features,
        (QStringList { QStringLiteral("Paste in Sequence"), QStringLiteral("pasting directly into apps") }));
    trust.trusted = true;
    EXPECT_TRUE(m.missingPermissions().isEmpty());
}

TEST_F(AppModelEditsTest, PasteInSequenceGoesInCopyOrderSkipsVanishedItemsAndStopsOnADatabaseError)
{
    AppModel& m = make();
    const QString nine = add(QStringLiteral("nine"), 7200);
    const QString eleven = add(QString(60, QLatin1Char('e')), 0);
    const QString ten = add(QStringLiteral("ten"), 3600);
    // Read before the removal, because afterwards clip() finds nothing and returns an empty Clip
    // without the id.
    const Clip gone = clip(ten);
    storeValue(store->remove(ten));

    std::optional<bool> started;
    // Passed newest first with the vanished item in between. Two steps remain, and "nine", copied
    // 7200 seconds before the start, is on the clipboard first.
    whenReady(m.paste().startStack({ clip(eleven), gone, clip(nine) }), &m, [&](bool ok) { started = ok; });
    settle();
    ASSERT_TRUE(started);
    EXPECT_TRUE(*started);
    EXPECT_EQ(m.paste().stack().stepCount(), 2);
    EXPECT_EQ(board.readAs(0, QStringLiteral("public.utf8-plain-text"), 0), QByteArray("nine"))
        << "the oldest copy is pasted first";
    // Ends the running sequence so that the next start is judged by itself.
    m.paste().stack().stop(true);

    std::optional<bool> none;
    // With nothing left after skipping, the start answers false and does not leave its caller
    // waiting.
    whenReady(m.paste().startStack({ gone }), &m, [&](bool ok) { none = ok; });
    settle();
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);

    // Overwrites one stored payload with a single byte so that reading it fails while its row
    // still exists. The other item is intact, yet the start as a whole is refused and a message is
    // shown.
    sql(QStringLiteral("UPDATE clips SET payload=x'00' WHERE id='%1'").arg(nine));
    std::optional<bool> broken;
    whenReady(m.paste().startStack({ clip(nine), clip(eleven) }), &m, [&](bool ok) { broken = ok; });
    settle();
    ASSERT_TRUE(broken);
    EXPECT_FALSE(*broken) << "an unreadable item is an error, not a vanished one";
    EXPECT_FALSE(m.line().message().isEmpty());
}

// --- Presets -----------------------------------------------------------------------------------------------------

TEST(ReminderPresetsTest, FixedClocksDaylightSavingAndZones)
{
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone tokyo("Asia/Tokyo");
    // Without the system's time zone data these zones are invalid and the cases below would
    // compare meaningless times, so the test stops here.
    ASSERT_TRUE(berlin.isValid() && tokyo.isValid());
    auto at = [](const QTimeZone& zone, int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), zone);
    };
    struct Case {
        const char* name;
        QDateTime now;
        QTimeZone zone;
        QStringList labels;
        // A default-constructed, invalid `evening` means that no evening preset is expected in
        // that case.
        QDateTime evening, morning;
    };
    // The evening is offered at 17:29, 31 minutes before 18:00, and no longer at 17:31, with 29
    // minutes left. At 23:00 "tomorrow" is still the next calendar day.
    const Case cases[] = {
        { "17:29", at(berlin, 2026, 6, 10, 17, 29), berlin,
            { "In 20 Minutes", "In 1 Hour", "This Evening", "Tomorrow Morning" }, at(berlin, 2026, 6, 10, 18, 0),
            at(berlin, 2026, 6, 11, 9, 0) },
        { "17:31", at(berlin, 2026, 6, 10, 17, 31), berlin, { "In 20 Minutes", "In 1 Hour", "Tomorrow Morning" }, {},
            at(berlin, 2026, 6, 11, 9, 0) },
        { "23:00", at(berlin, 2026, 6, 10, 23, 0), berlin, { "In 20 Minutes", "In 1 Hour", "Tomorrow Morning" }, {},
            at(berlin, 2026, 6, 11, 9, 0) },
        // The night the clocks go forward: the morning is 09:00 summer time, 23 hours away.
        { "daylight saving", at(berlin, 2026, 3, 28, 10, 0), berlin,
            { "In 20 Minutes", "In 1 Hour", "This Evening", "Tomorrow Morning" }, at(berlin, 2026, 3, 28, 18, 0),
            QDateTime(QDate(2026, 3, 29), QTime(7, 0), Qt::UTC) },
        // The same moment seen after moving to another zone: 17:00 in Berlin is already after midnight in Tokyo.
        { "zone change", at(berlin, 2026, 6, 10, 17, 0), tokyo,
            { "In 20 Minutes", "In 1 Hour", "This Evening", "Tomorrow Morning" }, at(tokyo, 2026, 6, 11, 18, 0),
            at(tokyo, 2026, 6, 12, 9, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Evening and morning are worked out in the zone passed in, not in the zone of `now`.
        // 17:00 in Berlin in June is 15:00 UTC and 00:00 on 11 June in Tokyo, so the evening falls
        // on the 11th and the morning on the 12th.
        const QList<ReminderCenter::Preset> presets = ReminderCenter::presets(c.now, c.zone);
        QStringList labels;
        for (const auto& p : presets)
            labels.append(p.label);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(presets.value(0).at, c.now.addSecs(1200));
        EXPECT_EQ(presets.value(1).at, c.now.addSecs(3600));
        // Without an evening preset the third entry is the morning one, which the check on the
        // last entry covers.
        if (c.evening.isValid()) {
            EXPECT_EQ(presets.value(2).at, c.evening);
        }
        // QDateTime compares moments, not clock readings, so the daylight saving case can state
        // its morning as 07:00 UTC, which is 09:00 at Berlin's summer offset of two hours.
        EXPECT_EQ(presets.last().at, c.morning);
    }
}

} // namespace

// --- Answers and the callers that wait for them ----------------------------------------------------------------

// Every asynchronous answer of the model reaches its caller through the caller's context: a caller gone before
// the answer is never called, while the work it asked for is done all the same.
TEST_F(AppModelEditsTest, AnAnswerReachesItsCallerOnlyWhileTheCallerLives)
{
    AppModel& m = make();
    const QString one = add(QStringLiteral("one"), 60);
    const QString two = add(QStringLiteral("two"));
    m.history().refresh(false, true);
    settle();
    int run = 0; // each run writes texts of its own
    // Reads `run` when it is called, not when the table is built. The asking and the later check
    // in one round therefore produce the same text, such as "captured 1", and the next round
    // another.
    const auto numbered = [&](const char* text) { return QString::fromLatin1(text) + QString::number(run); };
    struct Case {
        const char* name;
        // Asks once; the continuation, bound to `caller`, sets `answered` when the answer is the expected one.
        std::function<void(QObject* caller, bool& answered)> ask;
        // Whether the work was done; none for a plain read.
        std::function<bool()> done;
    };
    // The cases share one history and run in order, so they depend on each other: the text of
    // `one` gets replaced, while `two` must keep its text because the stored payload case compares
    // it later.
    const Case cases[] = {
        { "a capture",
            [&](QObject* caller, bool& answered) {
                whenReady(m.capture().store(plainText(numbered("captured ")), QStringLiteral("Editor"),
                              QStringLiteral("org.example.Editor"), false),
                    caller, [&answered](bool stored) { answered = stored; });
            },
            [&] { return storedTexts().contains(numbered("captured ")); } },
        { "a reload",
            [&](QObject* caller, bool& answered) {
                whenReady(m.history().refresh(false, true), caller, [&answered] { answered = true; });
            },
            {} },
        { "paging until an item",
            [&](QObject* caller, bool& answered) {
                whenReady(m.history().loadUntil(one, 1), caller, [&answered](bool found) { answered = found; });
            },
            {} },
        { "the source applications",
            [&](QObject* caller, bool& answered) {
                whenReady(m.history().loadSources(), caller,
                    [&answered](const QList<ClipSource>& sources) { answered = !sources.isEmpty(); });
            },
            [&] { return !m.history().sources().isEmpty(); } },
        { "what a clear would delete",
            [&](QObject* caller, bool& answered) {
                // At least two, not exactly two, because the capture case has added texts of its
                // own by then.
                whenReady(m.edits().clearableCount(std::nullopt, false), caller,
                    [&answered](const ItemEdits::ClearableCount& count) { answered = count.deletable >= 2; });
            },
            {} },
        { "a replaced text",
            [&](QObject* caller, bool& answered) {
                whenReady(m.edits().replaceText(clip(one), numbered("replaced ")), caller,
                    [&answered](bool stored) { answered = stored; });
            },
            [&] { return clip(one).preview == numbered("replaced "); } },
        { "a new pinboard",
            [&](QObject* caller, bool& answered) {
                // Each round adds another board named "Asked" and pins `two` to it. The item being
                // on as many boards as there are shows that the newest was created and also
                // filled.
                whenReady(m.edits().createBoard(QStringLiteral("Asked"), 2, { clip(two) }), caller,
                    [&answered](const Board& made) { answered = made.name == QStringLiteral("Asked"); });
            },
            [&] { return clip(two).boardIDs.size() == storeValue(store->boards()).size(); } },
        { "a paste in sequence",
            [&](QObject* caller, bool& answered) {
                whenReady(m.paste().startStack({ clip(one), clip(two) }), caller,
                    [&answered](bool started) { answered = started; });
            },
            [&] {
                // Read before the sequence is stopped. Stopping here leaves the next round a fresh
                // start, which also means this check may run just once per round.
                const bool running = m.paste().stack().stepCount() == 2;
                m.paste().stack().stop(true);
                return running;
            } },
        { "a stored payload",
            [&](QObject* caller, bool& answered) {
                whenReady(m.paste().payload(two), caller, [&answered](const std::optional<ClipboardPayload>& payload) {
                    answered = payload && payload->text() == QStringLiteral("two");
                });
            },
            {} },
        { "a reminder",
            [&](QObject* caller, bool& answered) {
                whenReady(center.schedule(two, QStringLiteral("two"), QString(), clock().addSecs(600)), caller,
                    [&answered](bool set) { answered = set; });
            },
            [&] {
                // Read first and then cancelled, so that the second round cannot pass on a
                // reminder left by the first.
                const bool pending = center.isPending(two);
                center.cancel(two);
                return pending;
            } },
    };
    for (const Case& c : cases) {
        for (const bool callerLives : { true, false }) {
            ++run;
            SCOPED_TRACE(std::string(c.name) + (callerLives ? ", caller alive" : ", caller gone"));
            auto caller = std::make_unique<QObject>();
            bool answered = false;
            c.ask(caller.get(), answered);
            // Destroyed after the question and before settle() delivers the answer. Later would be
            // too late to test anything, and earlier would leave no context to ask with.
            if (!callerLives)
                caller.reset();
            settle();
            // `answered` outlives settle(), so an answer wrongly delivered to a destroyed caller
            // would still be noticed here as true.
            EXPECT_EQ(answered, callerLives);
            // Plain reads have no `done`, and calling an empty std::function throws.
            if (c.done) {
                EXPECT_TRUE(c.done());
            }
        }
    }
}
