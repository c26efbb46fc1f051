// The shell's start-up, hot key, settings subscriptions and screenshot intake, on fakes of the platform
// with a real history file.
#include "ShellFixture.h"
#include "platform/FutureReply.h"
#include "support/TestImages.h"

#include "app/prefs/ShortcutAction.h"
#include "capture/ClipboardMonitor.h"
#include "capture/PasteStack.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/OnboardingWindow.h"
#include "settings/SettingsView.h"
#include "shell/MainMenuKeys.h"
#include "shell/TerminationSignals.h"
#include "store/HistoryStore.h"
#include "theme/MascotStudio.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// For a printable character such as the space an X keysym equals its character code, hence 0x20.
// The first combination is the default hot key, the second the one the shell falls back to when
// the first is taken.
const FakeHotKeyService::Combo altShiftSpace { 0x20, KeyModifier::alt | KeyModifier::shift };
const FakeHotKeyService::Combo ctrlShiftSpace { 0x20, KeyModifier::ctrl | KeyModifier::shift };

// Adds nothing to the shell fixture and only names the suite. Tests seed the fakes (defaults,
// hotKeys, trust) before makeShell(), because start-up already reads them; what is set afterwards
// acts as a change in a running program.
class AppDelegateTest : public ShellFixture { };

TEST_F(AppDelegateTest, FirstLaunchIntroducesNightAndShowsTheShelf)
{
    makeShell();
    ASSERT_TRUE(launched);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("appearance")), QStringLiteral("night"));
    EXPECT_EQ(defaults.numberValue(QStringLiteral("midnightDesignVersion")), 2.0);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("nightGlassIntroduced")), true);
    ASSERT_NE(shelf, nullptr);
    EXPECT_TRUE(shelf->isVisible());
    EXPECT_EQ(delegate->launchShown(), QStringLiteral("shelf"));
    // The history is a real file in a private folder.
    const QString file = dir.filePath(QStringLiteral("Velmo/history.sqlite"));
    // The word struct is needed here: the function stat hides the type of the same name.
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    // The mask drops the file type bits from st_mode, so that only the permissions are compared:
    // 0600 for the file here and 0700 for its folder below.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(QStringLiteral("Velmo"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The hot key is live and the tooltip names it.
    EXPECT_TRUE(delegate->hotKey().isRegistered());
    EXPECT_EQ(delegate->statusToolTip(), QStringLiteral("Velmo · Alt+Shift+Space"));
}

TEST_F(AppDelegateTest, LaterLaunchesKeepTheUsersAppearanceAndALoginLaunchShowsNothing)
{
    // With both introduction marks already stored, start-up has nothing to introduce and must
    // leave the light appearance alone. The first-launch test shows the other side, where the same
    // two keys are written and the appearance becomes night.
    defaults.setValue(QStringLiteral("midnightDesignVersion"), 2.0);
    defaults.setValue(QStringLiteral("nightGlassIntroduced"), true);
    defaults.setValue(QStringLiteral("appearance"), QStringLiteral("light"));
    // Forgets the writes made by the seeding above, so that the list holds only what the shell
    // itself writes during start-up.
    defaults.writes.clear();
    AppDelegate::Options options;
    options.launchedAtLogin = true;
    makeShell(options);
    ASSERT_TRUE(launched);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("appearance")), QStringLiteral("light"));
    // Comparing the value alone would also pass if the shell wrote "light" back over itself; the
    // list of writes rules that out.
    EXPECT_FALSE(defaults.writes.contains(QStringLiteral("appearance")));
    EXPECT_FALSE(shelf->isVisible());
    EXPECT_EQ(delegate->launchShown(), QStringLiteral("nothing"));
    // A second launch asks for the shelf.
    delegate->reopen();
    EXPECT_TRUE(shelf->isVisible());
}

TEST_F(AppDelegateTest, AFirstLaunchShowsTheGuideWhoseLastButtonShowsTheShelfAQuarterSecondLater)
{
    // Without this key the launch counts as the first one and the guide takes the shelf's place.
    defaults.remove(QStringLiteral("onboardingVersion"));
    // Set before the launch so that finishing the guide can turn direct paste on: it is still off
    // while the guide is open and on once the last button was pressed.
    trust.trusted = true;
    makeShell();
    ASSERT_TRUE(launched);
    EXPECT_EQ(delegate->launchShown(), QStringLiteral("onboarding"));
    OnboardingWindow* guide = delegate->onboarding();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    EXPECT_FALSE(shelf->isVisible());
    // A second request raises the same window; so does a second launch.
    delegate->showOnboarding();
    delegate->reopen();
    EXPECT_EQ(delegate->onboarding(), guide);
    EXPECT_FALSE(shelf->isVisible());
    EXPECT_FALSE(delegate->model()->paste().directPaste());
    // Six presses lead from the first step to ready; the seventh, below, finishes the guide. A
    // step added to or taken from the guide changes this count.
    for (int i = 0; i < 6; ++i)
        guide->view()->primaryAction();
    ASSERT_EQ(guide->view()->step(), OnboardingStep::ready);
    // This press ends the guide: onboarding() answers null from here on, so the guide pointer must
    // not be used any more.
    guide->view()->primaryAction();
    EXPECT_EQ(delegate->onboarding(), nullptr);
    EXPECT_EQ(defaults.numberValue(QStringLiteral("onboardingVersion")), 1.0);
    EXPECT_TRUE(delegate->model()->paste().directPaste());
    // The fake scheduler moves its clock without waiting, which lets the test stand on both sides
    // of the limit: nothing at 249 ms, the shelf at 249 + 1 = 250 ms.
    scheduler.advance(std::chrono::milliseconds(249));
    EXPECT_FALSE(shelf->isVisible());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(shelf->isVisible());
}

TEST_F(AppDelegateTest, ClosingTheGuideShowsNothingAndTheNextRequestBuildsANewOne)
{
    defaults.remove(QStringLiteral("onboardingVersion"));
    makeShell();
    ASSERT_TRUE(launched);
    ASSERT_NE(delegate->onboarding(), nullptr);
    // Closing counts as having seen the guide, so the version is stored just as after the last
    // button. Unlike finishing, it leaves direct paste off and brings no shelf.
    delegate->onboarding()->close();
    EXPECT_EQ(delegate->onboarding(), nullptr);
    EXPECT_EQ(defaults.numberValue(QStringLiteral("onboardingVersion")), 1.0);
    EXPECT_FALSE(delegate->model()->paste().directPaste());
    // Well past the 250 ms after which a finished guide would have shown the shelf, so a show that
    // was merely delayed would be caught as well.
    scheduler.advance(std::chrono::seconds(2));
    EXPECT_FALSE(shelf->isVisible());
    // "Show Guide" later: the shelf is hidden and a fresh guide starts at welcome.
    delegate->reopen();
    // With no guide open, reopen() goes to the shelf; in the test above the same call left the
    // shelf hidden because a guide was up.
    ASSERT_TRUE(shelf->isVisible());
    delegate->showOnboarding();
    ASSERT_NE(delegate->onboarding(), nullptr);
    EXPECT_EQ(delegate->onboarding()->view()->step(), OnboardingStep::welcome);
    EXPECT_FALSE(shelf->isVisible());
}

// The shelf stays on top of every window: a window of ours asked for while it is shown (the guide, again or
// anew, and "Meet Velmo" of the demo's menu) would open under it, so the shelf steps aside.
TEST_F(AppDelegateTest, WindowsAskedForOverTheShelfAreNotOpenedUnderIt)
{
    defaults.remove(QStringLiteral("onboardingVersion"));
    makeShell();
    ASSERT_TRUE(launched);
    OnboardingWindow* guide = delegate->onboarding();
    ASSERT_NE(guide, nullptr);
    shelf->show(false); // the hot key, while the guide is open
    ASSERT_TRUE(shelf->isVisible());
    delegate->showOnboarding(); // "Show Guide"
    EXPECT_EQ(delegate->onboarding(), guide);
    EXPECT_FALSE(shelf->isVisible());

    // The request for the guide has hidden the shelf, so it has to be shown again before the
    // second window can be tried.
    shelf->show(false);
    delegate->openMascotStudio();
    ASSERT_NE(delegate->mascotStudio(), nullptr);
    EXPECT_TRUE(delegate->mascotStudio()->isVisible());
    EXPECT_FALSE(shelf->isVisible());
}

TEST_F(AppDelegateTest, TheDemoShowsTheShelfWithSamplesInAFreshFolderAndRemovesIt)
{
    AppDelegate::Options options;
    options.demo = true;
    options.launchedAtLogin = true; // the demo shows its shelf all the same
    makeShell(options);
    ASSERT_TRUE(launched);
    EXPECT_TRUE(shelf->isVisible());
    // Kept as a copy, since the path is still needed after the delegate that knows it is gone.
    const QString folder = delegate->historyFolder();
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("VelmoPreview-")));
    // The demo must not touch the usual history folder, not even to create it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Velmo"))));
    // The samples arrive in the history after start-up has returned, so their number is waited
    // for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->model()->history().clips().size() == 6; }, 15000));
    // The demo leaves the night introduction alone.
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("nightGlassIntroduced")).has_value());
    // Taking the shell down is what removes the demo's folder; nothing else in the test cleans it
    // up.
    delegate.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(AppDelegateTest, ATakenDefaultHotKeyFallsBackAndTheMessageNamesBoth)
{
    // The fake service refuses each combination listed here, as if another program already held
    // it. Only the default is taken, which leaves the fallback free to register.
    hotKeys.taken = { altShiftSpace };
    makeShell();
    ASSERT_TRUE(launched);
    AppModel& model = *delegate->model();
    EXPECT_EQ(model.line().message(),
        QStringLiteral(
            "Alt+Shift+Space isn’t available on this computer · Velmo opens with Ctrl+Shift+Space instead."));
    EXPECT_EQ(delegate->shortcuts()[ShortcutAction::open], ShortcutActions::fallbackHotKey());
    // The fallback is written to the settings too, as the binding of "open", and does not just
    // hold for the running program.
    EXPECT_TRUE(ShortcutPreferences::decode(*defaults.dataValue(ShortcutPreferences::storageKey))
                    ->value(QStringLiteral("open"))
                    .sameKeys(ShortcutActions::fallbackHotKey()));
    EXPECT_EQ(delegate->statusToolTip(), QStringLiteral("Velmo · Ctrl+Shift+Space"));

    // The fallback toggles the shelf, except while a shortcut is being recorded.
    const bool before = shelf->isVisible();
    // The shelf's state after start-up does not matter here: one press has to turn it round,
    // whichever way it was.
    hotKeys.press(ctrlShiftSpace.keysym, ctrlShiftSpace.modifiers);
    EXPECT_NE(shelf->isVisible(), before);
    delegate->shortcuts().beginRecording(ShortcutAction::search);
    EXPECT_FALSE(delegate->hotKey().isRegistered()); // let go while recording
    // Cancelling leaves the bindings as they were, so the same fallback has to be registered again
    // without anyone asking for it.
    delegate->shortcuts().cancelRecording();
    EXPECT_TRUE(delegate->hotKey().isRegistered());
}

TEST_F(AppDelegateTest, ARefusedBindingOfTheUsersOwnIsReportedWithoutFallback)
{
    const KeyShortcut own { 96, 0, QStringLiteral("F5") };
    defaults.setValue(
        ShortcutPreferences::storageKey, ShortcutPreferences::encode({ { QStringLiteral("open"), own } }));
    // The user's F5, which has no modifiers, and the fallback are both taken, so no registration
    // can succeed. That the binding is still the user's own afterwards shows that the shell did
    // not swap it for the fallback, as it does for the default.
    hotKeys.taken = { FakeHotKeyService::Combo { *own.keysym(), {} }, ctrlShiftSpace };
    makeShell();
    ASSERT_TRUE(launched);
    EXPECT_EQ(delegate->model()->line().message(),
        QStringLiteral("Shortcut unavailable · Change it in Settings → Shortcuts."));
    EXPECT_EQ(delegate->shortcuts().error(), AppDelegate::shortcutUnavailable);
    EXPECT_EQ(delegate->shortcuts()[ShortcutAction::open], own);
    EXPECT_FALSE(delegate->hotKey().isRegistered());
    EXPECT_EQ(delegate->statusToolTip(), QStringLiteral("Velmo · F5"));

    // A click on that notice opens the settings at Shortcuts.
    Q_EMIT shelf->messageActivated(delegate->model()->line().message());
    ASSERT_TRUE(delegate->settingsWindow());
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
    EXPECT_EQ(delegate->settingsWindow()->section(), SettingsSection::shortcuts);
}

TEST_F(AppDelegateTest, NoticesThatNameTheSettingsLeadThereAndOthersDoNothing)
{
    makeShell();
    ASSERT_TRUE(launched);
    Q_EMIT shelf->messageActivated(QStringLiteral("Erased 1 item"));
    EXPECT_FALSE(delegate->settingsWindow()) << "a notice naming no place opens nothing";
    Q_EMIT shelf->settingsRequested();
    SettingsView* window = delegate->settingsWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->section(), SettingsSection::general);
    // The window is already open at General. A notice that names a place moves that same window to
    // its section, where a plain request leaves the section alone.
    Q_EMIT shelf->messageActivated(ScreenshotWatcher::folderLostMessage());
    EXPECT_EQ(delegate->settingsWindow(), window) << "one window";
    EXPECT_EQ(window->section(), SettingsSection::screenshots);
    Q_EMIT shelf->settingsRequested();
    EXPECT_EQ(window->section(), SettingsSection::screenshots) << "a plain request keeps the section shown";
    EXPECT_FALSE(shelf->isVisible()) << "the shelf steps aside";
}

// A history the program cannot open ends in the alert and a failed exit, and leaves the disk as it was.
TEST_F(AppDelegateTest, AHistoryThatCannotBeOpenedEndsInTheAlert)
{
    // Each case prepares one kind of unusable history and answers the path to start with. The
    // preparation runs inside the loop, just before the state of the disk is recorded.
    struct Case {
        const char* name;
        std::function<QString()> prepare; // answers the history folder
    };
    const QString root = dir.path();
    const Case cases[] = {
        { "newer database",
            [&] {
                const QString folder = root + QStringLiteral("/newer");
                ::mkdir(QFile::encodeName(folder).constData(), 0700);
                sqlite3* db = nullptr;
                sqlite3_open(QFile::encodeName(folder + QStringLiteral("/history.sqlite")).constData(), &db);
                // The version number is what makes this database too new. The folder and the file
                // get the modes the program gives its own, 0700 and 0600, so that the permissions
                // are not what stops it.
                sqlite3_exec(db, "CREATE TABLE future(x); PRAGMA user_version=9;", nullptr, nullptr, nullptr);
                sqlite3_close(db);
                ::chmod(QFile::encodeName(folder + QStringLiteral("/history.sqlite")).constData(), 0600);
                return folder;
            } },
        { "a file in the folder's place",
            [&] {
                // The file object closes as the lambda returns, which puts its bytes on the disk
                // before the program looks at the path.
                QFile file(root + QStringLiteral("/file"));
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("not a folder");
                return file.fileName();
            } },
        { "a link to another user's folder",
            [&] {
                const QString target = root + QStringLiteral("/theirs");
                ::mkdir(QFile::encodeName(target).constData(), 0777);
                // Only root can give a folder away to another user. Run as root, the test links to
                // a folder it has handed to another id; run as anyone else, it links to "/", which
                // already belongs to somebody else.
                if (::getuid() == 0)
                    EXPECT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
                else
                    ::symlink("/", QFile::encodeName(target + QStringLiteral("x")).constData());
                const QString link = root + QStringLiteral("/link");
                const QString to = ::getuid() == 0 ? target : QStringLiteral("/");
                ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(link).constData());
                return link;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        quitCodes.clear();
        // The fixture's records outlive one pass of the loop, so they are cleared here; otherwise
        // a later case would pass on the outcome of an earlier one.
        launched = failed = false;
        AppDelegate::Options options;
        options.historyFolder = c.prepare();
        // Records the name, permissions and content of each entry directly in the folder. A file
        // that was added, removed, rewritten or given another mode makes the second list differ
        // from the first.
        const auto snapshot = [&] {
            QStringList state;
            QDirIterator it(options.historyFolder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                const QFileInfo info(it.next());
                QFile file(info.filePath());
                file.open(QIODevice::ReadOnly);
                // The plus signs bind tighter than the stream operator, so each entry adds one
                // joined string and not three.
                state << info.fileName() + QString::number(info.permissions())
                        + QString::fromLatin1(file.readAll().toHex());
            }
            return state;
        };
        // Taken after the case was prepared and before the program starts, so that any difference
        // later is the program's doing.
        const QStringList before = snapshot();
        makeShell(options);
        EXPECT_TRUE(failed);
        EXPECT_FALSE(launched);
        ASSERT_EQ(alerts.size(), 1);
        // Only the fixed title before the bar is compared; the explanation after it is left open,
        // as the causes differ.
        EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("Velmo couldn’t open your history | ")))
            << alerts[0].toStdString();
        EXPECT_EQ(quitCodes, QList<int> { 1 });
        // Start-up has to stop before the model and the shelf are built, so nothing can work on a
        // history that is not there.
        EXPECT_EQ(delegate->model(), nullptr);
        EXPECT_EQ(shelf, nullptr);
        EXPECT_EQ(snapshot(), before);
        // Each case ends with its shell taken down, before the next one prepares its folder and
        // starts another.
        delegate.reset();
    }
}

// Every setting the shell follows acts on the next turn of the event loop, once the new value is stored;
// setting a value it already has does nothing.
TEST_F(AppDelegateTest, SettingSubscriptionsActOnAQueuedTurn)
{
    makeShell();
    ASSERT_TRUE(launched);
    Preferences& prefs = delegate->prefs();
    AppModel& model = *delegate->model();

    // Sort order: the list from its start.
    {
        ClipQuery edited = model.history().query();
        // The offset serves as a marker for a list that has been paged on. It stays at 80 when the
        // sort order is set to the value it already has, is still 80 right after a real change,
        // and is 0 once the event loop has turned.
        edited.offset = 80;
        model.history().setQuery(edited);
    }
    prefs.shelf().setSortOrder(Preferences::SortOrder::lastUsed); // unchanged
    QCoreApplication::processEvents();
    EXPECT_EQ(model.history().query().offset, 80);
    prefs.shelf().setSortOrder(Preferences::SortOrder::firstCopied);
    EXPECT_EQ(model.history().query().offset, 80);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.history().query().offset, 0);
    settle();

    // Shelf edge and card size: the shelf lays itself out again, once per real change.
    const int layouts = shelf->cardSizeChanges;
    prefs.shelf().setCardSize(Preferences::CardSize::compact);
    prefs.shelf().setShelfEdge(ShelfEdge::top);
    prefs.shelf().setShelfEdge(ShelfEdge::top);
    EXPECT_EQ(shelf->cardSizeChanges, layouts);
    QCoreApplication::processEvents();
    EXPECT_EQ(shelf->cardSizeChanges, layouts + 2);

    // Capture rules with a retention of their own: maintenance moves to its frequent interval.
    CaptureRules rules = prefs.capture().rules();
    rules.appRetention = { { QStringLiteral("org.example.Chat"), QStringLiteral("Chat"), 60 } };
    prefs.capture().setRules(rules);
    // Also makes sure that the interval was not the frequent one from the start, in which case the
    // check after the event loop's turn would prove nothing.
    EXPECT_NE(model.maintenance().maintenanceInterval(), StoreMaintenance::frequentMaintenance);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.maintenance().maintenanceInterval(), StoreMaintenance::frequentMaintenance);
    settle();

    // Link previews: the list is read again.
    QObject context;
    int changes = 0;
    QObject::connect(&model, &AppModel::changed, &context, [&] { ++changes; });
    // Turns the setting round whatever it was, because setting the value it already has would
    // start nothing.
    prefs.shelf().setLinkPreviews(!prefs.shelf().linkPreviews());
    EXPECT_FALSE(model.history().isRefreshing());
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 5000));
    settle();

    // Screenshots: a chosen folder starts the watcher; a folder that is gone says so; off stops it.
    const QString shots = dir.filePath(QStringLiteral("Shots"));
    ASSERT_TRUE(QDir().mkpath(shots));
    // The folder is set before the switch. Both changes are handled in the same later turn, when
    // the watcher needs a folder that exists. The setting holds a bookmark of the folder and not
    // its bare path.
    prefs.capture().setScreenshotFolder(bookmarks.make(shots));
    prefs.capture().setScreenshots(true);
    EXPECT_FALSE(delegate->screenshots().isRunning());
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate->screenshots().isRunning());
    prefs.capture().setScreenshots(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(delegate->screenshots().isRunning());
    // Stopping on request is silent. The empty line is also the starting point for the check
    // below, where the message must come from the missing folder.
    EXPECT_TRUE(model.line().message().isEmpty());
    // Removed while the watcher is off, so the loss is noticed when it is switched on again and
    // not by a running watcher.
    ASSERT_TRUE(QDir(shots).removeRecursively());
    prefs.capture().setScreenshots(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(delegate->screenshots().isRunning());
    EXPECT_EQ(
        model.line().message(), QStringLiteral("Can’t watch your screenshot folder · Choose it again in Settings."));
}

// A screenshot is taken into the history while capture is paused, under its own source; with "to
// clipboard" it is put on the clipboard once, and the monitor does not take it in a second time.
TEST_F(AppDelegateTest, AScreenshotIsStoredWhilePausedAndCopiedOnce)
{
    // Capture is on in the settings, so it is the pause below, and nothing else, that stops it.
    defaults.setValue(QStringLiteral("captureEnabled"), true);
    makeShell();
    ASSERT_TRUE(launched);
    AppModel& model = *delegate->model();
    shelf->hide(false);
    // No end time: the pause holds until capture is switched on again. The menu's "For 1 Hour"
    // sets an end instead.
    model.captureSwitch().pause(std::nullopt);
    ASSERT_FALSE(model.captureSwitch().capturing());

    QFile file(dir.filePath(QStringLiteral("Screenshot from 2026-12-16 10-00-00.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The odd little size is what the notice's picture is compared with further down.
    file.write(pngOf(64, 48));
    // Closing writes out what is still buffered; the picture is read from the disk by its URL, so
    // it must be complete by then.
    file.close();
    const QUrl url = QUrl::fromLocalFile(file.fileName());

    delegate->captureScreenshot(url);
    // The notice shows at once with its picture's place kept; the picture is decoded on a worker thread and
    // joins it on a later turn.
    ToastWindow* notice = delegate->toast().window();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->thumbnail.isNull());
    EXPECT_TRUE(notice->thumbnailPending);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notice->thumbnail.isNull(); }, 10000));
    EXPECT_FALSE(notice->thumbnailPending);
    EXPECT_EQ(notice->thumbnail.size(), QSize(64, 48));
    settle();
    ASSERT_EQ(model.history().clips().size(), 1);
    EXPECT_EQ(model.history().clips().first().source, QStringLiteral("Screenshot"));
    EXPECT_EQ(board.currentItems().size(), 0); // "to clipboard" is off
    EXPECT_EQ(delegate->toast().window()->title, QStringLiteral("Screenshot saved"));

    delegate->prefs().capture().setScreenshotToClipboard(true);
    // With capture on again the monitor is active, so the shell's own write to the clipboard could
    // come back as a copy.
    model.captureSwitch().enable();
    const qint64 changesBefore = board.changeCount();
    // The same file as before, so its picture is already in the history: the clipboard changes
    // exactly once, and the history stays at one item.
    delegate->captureScreenshot(url);
    settle();
    EXPECT_EQ(board.changeCount(), changesBefore + 1);
    ASSERT_EQ(board.currentItems().size(), 1);
    EXPECT_EQ(delegate->toast().window()->title, QStringLiteral("Screenshot copied"));
    QCoreApplication::processEvents();
    settle();
    // The same picture again: one item, and the monitor did not take our own write.
    EXPECT_EQ(model.history().clips().size(), 1);

    // A file that is not a picture of a known type is not taken in.
    QFile other(dir.filePath(QStringLiteral("notes.unknownext")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("x");
    other.close();
    delegate->captureScreenshot(QUrl::fromLocalFile(other.fileName()));
    settle();
    EXPECT_EQ(model.history().clips().size(), 1);
}

TEST_F(AppDelegateTest, TheMenuFollowsCaptureAndEraseAsksFirst)
{
    defaults.setValue(QStringLiteral("captureEnabled"), true);
    makeShell();
    ASSERT_TRUE(launched);
    AppModel& model = *delegate->model();
    // Flattens the groups in their order and asks for the menu anew each time, so it shows the
    // state of that moment. The positions differ from those in the groups: titles()[1] is the
    // first entry of group 1, because group 0 holds only "Open Clipboard".
    const auto titles = [&] {
        QStringList all;
        for (const auto& group : delegate->menuGroups())
            for (const MenuEntry& entry : group)
                all << entry.title;
        return all;
    };
    EXPECT_EQ(titles(),
        QStringList({ "Open Clipboard", "Pause history", "For 15 Minutes", "For 1 Hour", "Until Tomorrow",
            "Until I Resume", "Erase History…", "Settings…", "Check for Updates…", "Quit Velmo" }));
    // "For 1 Hour" from the menu pauses with an end time.
    delegate->menuGroups()[1][2].action();
    EXPECT_FALSE(model.captureSwitch().capturing());
    ASSERT_TRUE(model.captureSwitch().pausedUntil().has_value());
    EXPECT_EQ(titles()[1], QStringLiteral("Resume History"));

    // Cancel keeps the history; the answer is asked each time.
    model.capture().store(
        ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), "keep me" } } }),
        QStringLiteral("Editor"), QStringLiteral("e"), false);
    settle();
    dialogs.eraseAnswer = false;
    // The paused menu is the one in force here, and its entry [3][0] is the erasing one; the count
    // of questions asked confirms that the right entry was hit.
    delegate->menuGroups()[3][0].action();
    settle();
    EXPECT_EQ(dialogs.eraseAsks, 1);
    EXPECT_EQ(model.history().clips().size(), 1);
    dialogs.eraseAnswer = true;
    delegate->eraseAfterConfirmation();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.history().clips().isEmpty(); }, 10000));

    // Quit asks for a clean exit.
    delegate->menuGroups().last().first().action();
    // Code 0 marks a quit that was asked for; a history that cannot be opened ends with 1.
    EXPECT_EQ(quitCodes, QList<int> { 0 });
}

} // namespace

namespace {

TEST(ShellKeysTest, CtrlQInAWindowOfOursQuitsAndOtherKeysPass)
{
    int quits = 0;
    MainMenuKeys keys;
    QObject::connect(&keys, &MainMenuKeys::quitRequested, &keys, [&] { ++quits; });
    // Installed on the application and not on one widget, the filter sees the keys of every window
    // of the program. It is taken off again before the checks, so later tests run without it.
    qApp->installEventFilter(&keys);
    QWidget widget;
    widget.show();
    // The window handle used below exists only once the widget has its native window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QWindow* window = widget.windowHandle();
    // Of the four presses only the first may count: the others add Shift, lack Ctrl or use another
    // key.
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_Q);
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    qApp->removeEventFilter(&keys);
    EXPECT_EQ(quits, 1);
}

TEST(ShellKeysTest, CtrlCommaOpensTheSettings)
{
    int settings = 0;
    MainMenuKeys keys;
    QObject::connect(&keys, &MainMenuKeys::settingsRequested, &keys, [&] { ++settings; });
    qApp->installEventFilter(&keys);
    QWidget widget;
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QTest::keyClick(widget.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    QTest::keyClick(widget.windowHandle(), Qt::Key_Comma);
    qApp->removeEventFilter(&keys);
    EXPECT_EQ(settings, 1);
}

TEST(ShellKeysTest, TerminationSignalsArriveOnTheEventLoop)
{
    TerminationSignals signals;
    // Has to come before the signal is raised: without a handler in place SIGTERM would end the
    // whole test program.
    ASSERT_TRUE(signals.isInstalled());
    QList<int> received;
    QObject::connect(&signals, &TerminationSignals::received, [&](int signal) { received.append(signal); });
    ::raise(SIGTERM);
    // raise() returns only after the handler has run, so an empty list shows that the handler
    // merely passes the signal on. The slot runs once the event loop turns, where ordinary code is
    // allowed.
    EXPECT_TRUE(received.isEmpty()); // not inside the handler
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received, QList<int> { SIGTERM });
}

TEST_F(AppDelegateTest, PasteInSequenceNoticesTakeTheNoticePlacementAtEachShow)
{
    defaults.setValue(QStringLiteral("captureEnabled"), true);
    makeShell();
    ASSERT_TRUE(launched);
    AppModel& model = *delegate->model();
    shelf->hide(false);
    for (const char* text : { "first", "second" }) {
        ClipboardPayload::Item item { Representation { QStringLiteral("public.utf8-plain-text"), QByteArray(text) } };
        // Written straight to the store, past the clipboard and the monitor. result() waits for
        // each insert to finish, so both items are in the file before the list is read.
        ASSERT_TRUE(model.historyStore()
                        ->insert(ClipboardPayload({ item }), QStringLiteral("Editor"),
                            QStringLiteral("org.example.Editor"), QDateTime::currentDateTime())
                        .result()
                        .has_value());
    }
    // The model had no part in the inserts above and has to be told to read the list again.
    model.history().refresh(false, true);
    settle();
    ASSERT_EQ(model.history().clips().size(), 2);

    // Pairs each stored setting with the placement the notice must take.
    const std::pair<Preferences::ToastPlacement, ToastController::Placement> cases[] {
        { Preferences::ToastPlacement::top, ToastController::Placement::Top },
        { Preferences::ToastPlacement::notch, ToastController::Placement::Notch },
        { Preferences::ToastPlacement::automatic, ToastController::Placement::Automatic },
    };
    for (const auto& [setting, placement] : cases) {
        SCOPED_TRACE(Preferences::rawValue(setting).toStdString());
        delegate->prefs().notices().setToastPlacement(setting);
        // The number rises with each notice shown, so a higher one later proves that the placement
        // belongs to a notice of this pass and is not left over from the one before.
        const quint64 shown = delegate->toast().generation();
        std::optional<bool> started;
        // Starting a sequence answers later. The optional keeps "no answer yet" apart from
        // "answered no", so a refusal fails at once and does not run into the time limit.
        whenReady(model.paste().startStack(model.history().clips()), &model, [&](bool ok) { started = ok; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.has_value(); }, 10000));
        ASSERT_TRUE(*started);
        EXPECT_GT(delegate->toast().generation(), shown) << "the sequence showed its notice";
        EXPECT_EQ(delegate->toast().placement, placement);
        // Ends the sequence, so the next placement begins with none running.
        model.paste().stack().stop(true);
    }
}

// A history file found damaged is told once, in an alert that names where it went; copies the history cannot take
// for now are told in a notice even while the shelf is open and copy notices are off.
TEST_F(AppDelegateTest, HistoryFailuresAreToldWhereverTheShelfIs)
{
    QDir().mkpath(dir.filePath(QStringLiteral("Velmo")));
    {
        // The inner scope closes the file before the shell starts, so the bytes are on the disk
        // and no handle of the test is left open. The text lacks the header an SQLite file begins
        // with, so it cannot be taken for a database.
        QFile damaged(dir.filePath(QStringLiteral("Velmo/history.sqlite")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a history at all, and long enough to be read as a file header");
    }
    defaults.setValue(QStringLiteral("captureEnabled"), true);
    makeShell();
    ASSERT_TRUE(launched);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.informed.isEmpty(); }, 5000));
    EXPECT_EQ(dialogs.informed, QStringList { AppDelegate::historySetAsideTitle });
    // The damaged file is not fatal: it is told through the informing dialog, and the alert that
    // goes with a failed exit stays away.
    EXPECT_TRUE(alerts.isEmpty());

    AppModel& model = *delegate->model();
    model.prefs().notices().setCopyToast(false);
    shelf->show(false);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("Velmo/history.sqlite"))).constData(), &other),
        SQLITE_OK);
    // A second connection takes the exclusive lock, so the program's own store cannot write until
    // the rollback below. This stands for a history that is busy for the moment, not broken.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const quint64 shown = delegate->toast().generation();
    board.copy({ { Representation { QStringLiteral("public.utf8-plain-text"), QByteArray("held copy") } } });
    // The monitor looks at the clipboard on the scheduler's clock; one interval forward is enough
    // for it to find the new copy.
    scheduler.advance(ClipboardMonitor::pollInterval);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.capture().heldCopies() == 1; }, 10000));
    EXPECT_EQ(delegate->toast().generation(), shown + 1);
    EXPECT_EQ(delegate->toast().window()->subtitle, StoreError::locked().errorDescription());
    // Nothing was changed under the lock, so the rollback only lets go of it.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    scheduler.advance(CaptureRoad::heldRetry);
    // Both conditions are needed: a held count of 0 alone could be seen while the copy is still on
    // its way into the file.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model.capture().heldCopies() == 0 && !model.capture().isStoringHeld(); }, 10000));
    settle();
    // The held copy arrives once: neither the failed attempt nor the retry leaves a second item.
    EXPECT_EQ(model.history().clips().size(), 1);
    EXPECT_EQ(dialogs.informed.size(), 1);
}

// A setting that cannot be stored (a full disk) is told in a notice where it was changed outside the settings
// window: "Pause history" from the menu, whose pause holds for the run all the same.
TEST_F(AppDelegateTest, ASettingThatCannotBeStoredIsToldAndAPauseHoldsAllTheSame)
{
    defaults.setValue(QStringLiteral("captureEnabled"), true);
    makeShell();
    ASSERT_TRUE(launched);
    AppModel& model = *delegate->model();
    ASSERT_TRUE(model.captureSwitch().capturing());
    // Set only after start-up, so that the shell starts normally and the pause is the change that
    // cannot be written.
    defaults.failure = QStringLiteral("Velmo could not write its settings file: No space left on device.");
    const quint64 shown = delegate->toast().generation();
    // The menu's "Until I Resume".
    const MenuEntry untilResumed = delegate->menuGroups()[1][4];
    // Guards the index above: if the menu's order changes, the test stops here and does not run
    // another entry.
    ASSERT_EQ(untilResumed.title, QStringLiteral("Until I Resume"));
    untilResumed.action();
    EXPECT_FALSE(model.captureSwitch().capturing());
    // The pause has to reach the monitor as well as the switch, even though its setting was not
    // stored.
    EXPECT_FALSE(model.capture().monitor().enabled());
    ASSERT_EQ(delegate->toast().generation(), shown + 1);
    EXPECT_EQ(delegate->toast().window()->title, QStringLiteral("Settings not saved"));
    EXPECT_EQ(delegate->toast().window()->subtitle, defaults.failure);
}

} // namespace
