#pragma once

#include "ShelfShownWait.h"
#include "app/services/ThumbnailService.h"
#include "moodboard/AppMoodboardSources.h"
#include "platform/FutureReply.h"
#include "platform/QtScheduler.h"
#include "platform/VideoFrameReader.h"
#include "platform/freedesktop/ProcApplicationInfo.h"
#include "platform/x11/X11FrontApplication.h"
#include "platform/x11/X11WindowStack.h"
#include "platform/x11/X11WindowStates.h"
#include "shelf/ShelfController.h"
#include "support/FakeCardLoads.h"
#include "support/FakeKeyStream.h"
#include "support/ModelFixture.h"
#include "support/RequiredTool.h"
#include "support/SuiteWindowManager.h"
#include "support/X11Parts.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {

// The X11 services the program gives the shelf, on the test's X server; only the keys heard are fake.
struct ShelfX11Platform {
    ShelfX11Platform()
    {
        if (!(failure = x11.connect()).isEmpty())
            return;
        auto probe = X11FrontApplication::create();
        auto stack = X11WindowStack::create();
        if (!probe || !stack) {
            failure = probe ? stack.error() : probe.error();
            return;
        }
        front = std::move(*probe);
        windows = std::move(*stack);
    }
    std::optional<ModelPlatform> platform()
    {
        if (!failure.isEmpty())
            return std::nullopt;
        return ModelPlatform { scheduler, *x11.board, *front, *x11.trust, keys, *x11.poster, info };
    }

    QtScheduler scheduler;
    X11Parts x11;
    QString failure;
    std::unique_ptr<X11FrontApplication> front;
    std::unique_ptr<X11WindowStack> windows;
    FakeKeyStream keys;
    ProcApplicationInfo info;
    X11WindowStates windowStates;
};

// The real shelf as the program builds it (the controller on a real model and history file, with the X11 services
// the program uses, its moodboard included) on the test's X server with a real window manager (openbox), driven
// by xdotool and read back by xclip as other clients would.
class ShelfX11Fixture : public ModelFixture<ShelfX11Platform> {
protected:
    static void SetUpTestSuite() { s_wm = startSuiteWindowManager(); }
    static void TearDownTestSuite() { stopSuiteWindowManager(s_wm); }

    void SetUp() override
    {
        VELMO_REQUIRE_TOOL(s_wm && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
                && !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty(),
            "openbox, xdotool or xclip");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        // A copy from the shelf pastes into the application it goes back to.
        defaults.setValue(QStringLiteral("directPaste"), true);
        // The list holds what the tests store, not what they put on the clipboard.
        defaults.setValue(QStringLiteral("captureEnabled"), false);
        ASSERT_TRUE(failure.isEmpty()) << "cannot connect to the X server: " << failure.toStdString();
        ASSERT_TRUE(x11.trust->isTrusted()) << "the X server offers synthetic keys";
        buildModel({});
        ASSERT_TRUE(waitForModelReady());
        pictures = std::make_unique<ThumbnailService>(*store, noFilms);
        sources = std::make_unique<AppMoodboardSources>(*model, *pictures, loads, scheduler);

        ShelfController::Services services { *model, scheduler, *front, loads, windowStates };
        services.directPaste = direct.get();
        services.trust = x11.trust.get();
        services.windows = windows.get();
        services.applicationInfo = &info;
        services.moodboardSources = sources.get();
        panel = std::make_unique<ShelfController>(services);
    }
    void TearDown() override
    {
        panel.reset();
        if (model)
            model->shutdown();
    }

    // Stores an item and lists it, as after a copy.
    QString item(const ClipboardPayload& payload)
    {
        const QString id = storeItem(payload);
        bool done = false;
        whenReady(model->history().refresh(false, true), model.get(), [&] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return id;
    }

    // Opens the shelf at the bottom of the screen and waits until its cards have come in.
    void open()
    {
        panel->show(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()));
        ASSERT_TRUE(waitForShelfShown(*panel));
    }

    static bool xdotool(const QStringList& args)
    {
        QProcess x;
        x.start(QStringLiteral("xdotool"), args);
        return x.waitForFinished(10000) && x.exitCode() == 0;
    }

    // What another client reads from the clipboard as `target`.
    static QByteArray clipboard(const QString& target = QStringLiteral("UTF8_STRING"))
    {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), { "-selection", "clipboard", "-t", target, "-o" });
        xclip.waitForFinished(10000);
        return xclip.readAllStandardOutput();
    }

    // No films in these tests.
    class NoFilms final : public VideoFrameReader {
    public:
        QFuture<std::optional<QByteArray>> firstFrame(const QString&, int) override
        {
            return QtFuture::makeReadyFuture(std::optional<QByteArray>());
        }
    };

    static inline QProcess* s_wm = nullptr;
    FakeCardLoads loads;
    NoFilms noFilms;
    std::unique_ptr<ThumbnailService> pictures;
    std::unique_ptr<AppMoodboardSources> sources;
    std::unique_ptr<ShelfController> panel;
};

} // namespace velmo::test
