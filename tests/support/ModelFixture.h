#pragma once

#include "app/model/AppModel.h"
#include "app/prefs/Preferences.h"
#include "capture/DirectPaste.h"
#include "store/HistoryStore.h"
#include "support/FakeNotices.h"
#include "support/FakeSessionMonitor.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/ModelPlatform.h"
#include "support/TempDir.h"

#include <QTest>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace velmo::test {

// A model on a real history file in a temporary folder, with fake settings, sounds, session and notices, over
// the platform that `Platform` gives through platform(). The platform is a base, so that it is built before the
// model and ends after it; its members keep their own names and types for the tests.
template <class Platform> class ModelFixture : public ::testing::Test, protected Platform {
protected:
    ModelFixture()
    {
        openStore();
        if (const std::optional<ModelPlatform> p = this->platform())
            direct = std::make_unique<DirectPaste>(p->scheduler, p->front, p->trust, p->poster, p->info);
    }

    void openStore()
    {
        auto opened = HistoryStore::open(dir.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, 1 << 28, 30))
                          .takeResult();
        ASSERT_TRUE(opened.has_value());
        store = std::move(*opened);
    }

    struct Build {
        bool demo = false;
        bool withStore = true;
        std::function<QDateTime()> clock = {};
        ReminderCenter* reminders = nullptr;
        std::function<std::chrono::milliseconds()> bootClock = {};
    };
    // Builds the model on the settings written so far; without the store when `withStore` is false.
    AppModel& buildModel(const Build& build)
    {
        const ModelPlatform p = this->platform().value();
        prefs = std::make_unique<Preferences>(defaults, sounds);
        model = std::make_unique<AppModel>(AppModel::Services { build.withStore ? store.get() : nullptr, *prefs,
                                               defaults, p.scheduler, p.board, p.front, session, p.trust, p.keys,
                                               p.poster, *direct, hud, build.clock, build.reminders, build.bootClock },
            build.demo);
        return *model;
    }

    // Waits, on a real clock, until the model has opened the history and listed it.
    bool waitForModelReady(int timeoutMs = 10000)
    {
        return QTest::qWaitFor(
            [this] { return !model->maintenance().isRepairingSearch() && !model->history().isRefreshing(); },
            timeoutMs);
    }

    // Stores an item from another application, now, and answers its identifier.
    QString storeItem(const ClipboardPayload& payload, const QString& application = QStringLiteral("App"))
    {
        const auto stored
            = store->insert(payload, application, application.toLower(), QDateTime::currentDateTimeUtc()).result();
        EXPECT_TRUE(stored.has_value());
        return stored.value_or(QString());
    }

    TempDir dir;
    FakeSettingsStore defaults;
    FakeSoundPlayer sounds;
    FakeSessionMonitor session;
    FakeNotices hud;
    std::unique_ptr<DirectPaste> direct;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<AppModel> model;
};

} // namespace velmo::test
