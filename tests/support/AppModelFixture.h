#pragma once

#include "app/model/AppModel.h"
#include "app/prefs/Preferences.h"
#include "capture/ClipboardMonitor.h"
#include "capture/DirectPaste.h"
#include "store/HistoryStore.h"
#include "support/FakeAccessibility.h"
#include "support/FakeApplicationInfo.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeKeyPoster.h"
#include "support/FakeKeyStream.h"
#include "support/FakeNotices.h"
#include "support/FakePasteboard.h"
#include "support/FakeScheduler.h"
#include "support/FakeSessionMonitor.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace velmo::test {

inline ClipboardPayload plainText(const QString& text)
{
    return ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } });
}

// The answer of a store call, waited for; a failure fails the test.
template <typename T> T storeValue(QFuture<StoreResult<T>> future)
{
    StoreResult<T> result = future.result();
    EXPECT_TRUE(result.has_value()) << (result ? std::string() : result.error().errorDescription().toStdString());
    if constexpr (!std::is_void_v<T>)
        return result ? std::move(*result) : T {};
}

// A model on a real history file in a temporary folder, with fake platform services, fake clocks (wall time and
// the boot clock move with the fake scheduler) and the real clipboard monitor on an in-memory pasteboard.
class AppModelFixture : public ::testing::Test {
protected:
    AppModelFixture()
    {
        openStore();
        direct = std::make_unique<DirectPaste>(scheduler, front, trust, poster, info);
    }

    void openStore()
    {
        auto opened = HistoryStore::open(dir.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, 1 << 28, 30))
                          .takeResult();
        ASSERT_TRUE(opened.has_value());
        store = std::move(*opened);
    }

    // Builds the model on the settings written so far; without the store when `withStore` is false.
    AppModel& make(bool demo = false, bool withStore = true)
    {
        prefs = std::make_unique<Preferences>(defaults, sounds);
        model = std::make_unique<AppModel>(
            AppModel::Services { withStore ? store.get() : nullptr, *prefs, defaults, scheduler, board, front, session,
                trust, keys, poster, *direct, hud, [this] { return clock(); }, reminders,
                [this] { return scheduler.now(); } },
            demo);
        changes = std::make_unique<QSignalSpy>(model.get(), &AppModel::changed);
        skips = std::make_unique<QSignalSpy>(&model->capture(), &CaptureRoad::skipped);
        captures = std::make_unique<QSignalSpy>(&model->capture(), &CaptureRoad::captured);
        mascot = std::make_unique<QSignalSpy>(model.get(), &AppModel::mascotEvent);
        settle();
        return *model;
    }

    // The wall clock moves with the fake scheduler, which is also the boot clock, and jumps by `wallShift`.
    QDateTime clock() const { return start.addMSecs(scheduler.now().count()).addSecs(wallShift); }

    // Lets every store call and every continuation run until the model is at rest.
    void settle()
    {
        QDeadlineTimer deadline(settleLimit);
        int quietRounds = 0;
        while (!deadline.hasExpired()) {
            if (store)
                store->stats().waitForFinished();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const bool busy = model
                && (model->history().isRefreshing() || model->capture().pendingCaptures() > 0
                    || model->capture().isStoringHeld() || model->maintenance().isRepairingSearch()
                    || model->capture().monitor().isReading());
            quietRounds = busy ? 0 : quietRounds + 1;
            if (quietRounds > 3)
                return;
        }
        ADD_FAILURE() << "the model did not come to rest: refreshing " << model->history().isRefreshing()
                      << ", pending " << model->capture().pendingCaptures() << ", repairing "
                      << model->maintenance().isRepairingSearch() << ", reading "
                      << model->capture().monitor().isReading();
    }

    // Another application copies `text`; the monitor's next poll reads it and the road runs to its end.
    void copy(const ClipboardPayload& payload)
    {
        board.copy(payload.items());
        scheduler.advance(ClipboardMonitor::pollInterval);
        settle();
    }
    void copy(const QString& text) { copy(plainText(text)); }

    QStringList storedTexts()
    {
        QStringList texts;
        ClipQuery all;
        all.limit = 100'000;
        for (const Clip& clip : storeValue(store->query(all)))
            texts.append(clip.preview);
        return texts;
    }

    // Runs SQL on the history file through a second connection, as another program (or damage) would.
    void sql(const QString& statement)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.filePath(QStringLiteral("history.sqlite")).toUtf8().constData(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // How long settle() waits for the model to come to rest: longer for tests that store copies of many megabytes.
    int settleLimit = 20000;
    TempDir dir;
    FakeSettingsStore defaults;
    FakeSoundPlayer sounds;
    FakeScheduler scheduler;
    FakePasteboard board;
    FakeFrontApplication front;
    FakeSessionMonitor session;
    FakeAccessibility trust;
    FakeKeyStream keys;
    FakeKeyPoster poster;
    FakeApplicationInfo info;
    FakeNotices hud;
    std::unique_ptr<DirectPaste> direct;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<Preferences> prefs;
    // Near the real time: the store prunes by age against the real clock when the policy changes.
    QDateTime start = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    // A wall clock set ahead (positive) or back, in seconds.
    qint64 wallShift = 0;
    // Reminder notifications, when a test gives the model some.
    ReminderCenter* reminders = nullptr;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QSignalSpy> changes, skips, captures, mascot;
};

} // namespace velmo::test
