#pragma once

#include "app/model/AppModel.h"
#include "app/prefs/Preferences.h"
#include "platform/freedesktop/LinuxFolderBookmark.h"
#include "platform/freedesktop/LinuxScreenshotDetector.h"
#include "shell/AppDelegate.h"
#include "shell/ShellDialogs.h"
#include "support/FakeAccessibility.h"
#include "support/FakeApplicationInfo.h"
#include "support/FakeFolderWatcher.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeHotKeyService.h"
#include "support/FakeKeyPoster.h"
#include "support/FakeKeyStream.h"
#include "support/FakeNotificationCenter.h"
#include "support/FakePasteboard.h"
#include "support/FakeScheduler.h"
#include "support/FakeSessionMonitor.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeShelf.h"
#include "support/FakeSoundPlayer.h"
#include "support/TempDir.h"

#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {

// The shell's dialogs answered by a test: alerts, update answers and exits recorded; the erase confirmation
// counted and answered with `eraseAnswer`.
class ShellFixtureDialogs final : public ShellDialogs {
public:
    void alert(const QString& title, const QString& informative) override
    {
        alerts.append(title + QStringLiteral(" | ") + informative);
    }
    bool confirmErase() override
    {
        ++eraseAsks;
        return eraseAnswer;
    }
    void inform(const QString& title, const QString& informative) override
    {
        informed.append(title);
        informedLines.append(informative);
    }
    void explainKeyAccess() override { ++explained; }
    void quit(int code) override { quitCodes.append(code); }

    QStringList alerts;
    QStringList informed;
    QStringList informedLines;
    QList<int> quitCodes;
    int eraseAsks = 0;
    bool eraseAnswer = false;
    int explained = 0;
};

// The shell on fakes of every platform service, with a real history file in a temporary folder and a
// shelf without a window.
class ShellFixture : public ::testing::Test {
protected:
    // The shell's tests start where the onboarding guide was seen; the guide's own launch tests remove this.
    ShellFixture()
    {
        defaults.setValue(QStringLiteral("onboardingVersion"), 1.0);
        defaults.writes.clear();
    }
    ~ShellFixture() override
    {
        delegate.reset();
        // Windows the shell let go of on a later turn (the guide after its end) go now, while the services they
        // use still exist, not in the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Builds the shell with the settings stored so far; `launch` runs the start-up until it has ended.
    void makeShell(AppDelegate::Options options = {}, bool launch = true)
    {
        if (options.historyFolder.isEmpty())
            options.historyFolder = dir.filePath(QStringLiteral("Velmo"));
        options.statusItem = false;
        delegate = std::make_unique<AppDelegate>(
            ShellServices { defaults, scheduler, board, front, session, trust, keys, poster, appInfo, hotKeys,
                notifications, sounds, folders, bookmarks, detector, nullptr },
            dialogs, options);
        delegate->shelfFactory = [this](AppModel& model, ShortcutPreferences&) {
            auto made = std::make_unique<FakeShelf>(model, front);
            shelf = made.get();
            return made;
        };
        if (!launch)
            return;
        QObject::connect(delegate.get(), &AppDelegate::launched, [this] { launched = true; });
        QObject::connect(delegate.get(), &AppDelegate::launchFailed, [this] { failed = true; });
        delegate->finishLaunching();
        ASSERT_TRUE(QTest::qWaitFor([this] { return launched || failed; }, 15000));
        if (launched)
            settle();
    }
    // Waits for the model's reloads and captures to end.
    void settle()
    {
        AppModel* model = delegate->model();
        ASSERT_TRUE(QTest::qWaitFor(
            [model] {
                return !model->history().isRefreshing() && model->capture().pendingCaptures() == 0
                    && !model->maintenance().isRepairingSearch();
            },
            10000));
    }

    TempDir dir;
    FakeSettingsStore defaults;
    FakeScheduler scheduler;
    FakePasteboard board;
    FakeFrontApplication front;
    FakeSessionMonitor session;
    FakeAccessibility trust;
    FakeKeyStream keys;
    FakeKeyPoster poster;
    FakeApplicationInfo appInfo;
    FakeHotKeyService hotKeys;
    FakeNotificationCenter notifications;
    FakeSoundPlayer sounds;
    FakeFolderWatcher folders;
    LinuxFolderBookmark bookmarks;
    LinuxScreenshotDetector detector;
    ShellFixtureDialogs dialogs; // outlives the shell
    std::unique_ptr<AppDelegate> delegate;
    FakeShelf* shelf = nullptr;
    QStringList& alerts = dialogs.alerts;
    QList<int>& quitCodes = dialogs.quitCodes;
    bool launched = false;
    bool failed = false;
};

} // namespace velmo::test
