#pragma once

#include "capture/ClipboardMonitor.h"
#include "support/FakeAccessibility.h"
#include "support/FakeApplicationInfo.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeKeyPoster.h"
#include "support/FakeKeyStream.h"
#include "support/FakePasteboard.h"
#include "support/FakeScheduler.h"
#include "support/ModelFixture.h"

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

// Every platform service fake: a scheduler that is also the boot clock, an in-memory pasteboard that the real
// clipboard monitor reads.
struct FakeModelPlatform {
    std::optional<ModelPlatform> platform()
    {
        return ModelPlatform { scheduler, board, front, trust, keys, poster, info };
    }

    FakeScheduler scheduler;
    FakePasteboard board;
    FakeFrontApplication front;
    FakeAccessibility trust;
    FakeKeyStream keys;
    FakeKeyPoster poster;
    FakeApplicationInfo info;
};

// A model on a real history file in a temporary folder, with fake platform services and fake clocks (wall time and
// the boot clock move with the fake scheduler).
class AppModelFixture : public ModelFixture<FakeModelPlatform> {
protected:
    // Builds the model on the settings written so far; without the store when `withStore` is false.
    AppModel& make(bool demo = false, bool withStore = true)
    {
        buildModel({ demo, withStore, [this] { return clock(); }, reminders, [this] { return scheduler.now(); } });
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
    // Near the real time: the store prunes by age against the real clock when the policy changes.
    QDateTime start = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    // A wall clock set ahead (positive) or back, in seconds.
    qint64 wallShift = 0;
    // Reminder notifications, when a test gives the model some.
    ReminderCenter* reminders = nullptr;
    std::unique_ptr<QSignalSpy> changes, skips, captures, mascot;
};

} // namespace velmo::test
