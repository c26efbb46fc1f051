// The shelf's eyedropper end to end on a real X server: the header's button (clicked, or worked from the
// keyboard) starts the screen colour picker over another client's window; Return keeps the colour in the
// history file and on the X clipboard, Escape keeps nothing and gives the keyboard back.
#include "app/model/AppModel.h"
#include "app/model/CaptureRoad.h"
#include "app/model/HistoryList.h"
#include "app/model/MessageLine.h"
#include "app/model/StoreMaintenance.h"
#include "app/prefs/Preferences.h"
#include "capture/DirectPaste.h"
#include "platform/QtScheduler.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11PickerGrab.h"
#include "platform/x11/X11SyntheticKeys.h"
#include "preview/PixelPicker.h"
#include "preview/ScreenColorPicker.h"
#include "preview/ScreenOverlay.h"
#include "shelf/ShelfController.h"
#include "store/HistoryStore.h"
#include "support/FakeAccessibility.h"
#include "support/FakeApplicationInfo.h"
#include "support/FakeCardLoads.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeKeyStream.h"
#include "support/FakeNotices.h"
#include "support/FakeSessionMonitor.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/FakeWindowStates.h"
#include "support/TempDir.h"
#include "theme/VelmoButton.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    // Both helper programs are looked up in the build tree, at a path fixed when the test is
    // compiled, so they must be built before it runs.
    const QString kShelfColourWindow = QStringLiteral(VELMO_BINARY_DIR "/tests/preview/colour_window");
    const QString kShelfKeyboardHolder = QStringLiteral(VELMO_BINARY_DIR "/tests/preview/keyboard_holder");

    // Runs a program to its end and returns its trimmed standard output. The wait does not run the
    // event loop, so Qt handles the events a program causes only at a later qWaitFor. A program
    // that takes over 10 s is recorded as a failure, and whatever it has printed is still
    // returned.
    QString shelfPickerRun(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(10000)) << program.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Starts a client that keeps running and hands it to the caller, with its first line in *line.
    // The checks are EXPECT because ASSERT cannot be used where a value is returned; a client that
    // says nothing leaves the line empty, and the caller's comparison then fails.
    std::unique_ptr<QProcess> shelfPickerClient(const QString& program, const QStringList& args, QByteArray* line)
    {
        auto p = std::make_unique<QProcess>();
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted(5000));
        // Each try blocks for at most 20 ms, so qWaitFor can run the event loop in between and the
        // shelf and picker stay responsive while the client starts.
        EXPECT_TRUE(QTest::qWaitFor([&] { return p->canReadLine() || p->waitForReadyRead(20); }, 10000));
        *line = p->readLine().trimmed();
        return p;
    }

    // The shelf on a real history file, the real X11 clipboard and the real screen colour picker.
    class ShelfEyedropperX11Test : public ::testing::Test {
    protected:
        // Each step needs the ones before it: the model is built on the store, clipboard, poster
        // and preferences, and the shelf on the model. A failed ASSERT leaves the later members
        // null, which TearDown has to allow for.
        void SetUp() override
        {
            // Set before the services are created, so that whatever reads it finds this test's own
            // directory.
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
            board = std::move(*X11Pasteboard::create({ {}, std::chrono::milliseconds(2000) }));
            store = std::move(
                *HistoryStore::open(dir.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, 1 << 28, 30))
                     .takeResult());
            auto created = X11KeyPoster::create(std::make_shared<X11SyntheticKeys>());
            ASSERT_TRUE(created.has_value());
            poster = std::move(*created);
            direct = std::make_unique<DirectPaste>(scheduler, front, trust, *poster, info);
            prefs = std::make_unique<Preferences>(defaults, sounds);
            model = std::make_unique<AppModel>(AppModel::Services { store.get(), *prefs, defaults, scheduler, *board,
                                                   front, session, trust, keys, *poster, *direct, hud },
                false);
            // The model starts work of its own on the history. Letting it settle first keeps that
            // work out of what the tests observe.
            ASSERT_TRUE(QTest::qWaitFor(
                [this] { return !model->maintenance().isRepairingSearch() && !model->history().isRefreshing(); },
                10000));
            ShelfController::Services services { *model, scheduler, front, loads, windowStates };
            // The shelf starts the same picker object the tests query, so holdsInput() and
            // overlays() describe the pick begun by the button.
            services.screenPicker = &picker;
            panel = std::make_unique<ShelfController>(services);
            panel->show(false);
            ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
            // The button is found by its exact accessible name; if that text changes, button stays
            // null and the setup stops here.
            for (VelmoButton* b : panel->window()->findChildren<VelmoButton*>())
                if (b->accessibleName() == QStringLiteral("Eyedropper: take a colour from the screen"))
                    button = b;
            ASSERT_TRUE(button);
            QByteArray line;
            // The window covers x 300 to 539 and y 60 to 219, so both places the tests point at,
            // (420, 140) and (430, 150), lie well inside the colour.
            window = shelfPickerClient(kShelfColourWindow, { "1A2B3C", "300", "60", "240", "160" }, &line);
            ASSERT_EQ(line, "ready");
        }
        // The clients go first, which also frees a keyboard the holder still has. The shelf goes
        // before the model it refers to is shut down.
        void TearDown() override
        {
            for (auto* p : { window.get(), holder.get() })
                if (p) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            panel.reset();
            if (model)
                model->shutdown();
        }

        // Also stops waiting when the pick has ended, so a failed pick returns false without using
        // up the 10 s. The picker must already be active when this is called, or it returns false
        // at once.
        bool waitForPicking()
        {
            return QTest::qWaitFor([&] { return picker.holdsInput() || !picker.isActive(); }, 10000)
                && picker.holdsInput();
        }
        // Lists the stored colours as "#1A2B3C from Velmo Colours", leaving out clips from other
        // sources. A failed query is recorded as a failure and gives an empty list.
        QStringList storedColours()
        {
            ClipQuery all;
            all.limit = 1000;
            QStringList colours;
            const auto rows = store->query(all).result();
            EXPECT_TRUE(rows.has_value());
            for (const Clip& clip : rows ? *rows : QList<Clip> {})
                if (clip.sourceID == QStringLiteral("app.velmo.colours"))
                    colours.append(clip.preview + QStringLiteral(" from ") + clip.source);
            return colours;
        }

        // Members are destroyed in reverse order, so the directory outlives the store whose file
        // it holds, and the picker outlives the shelf that points to it.
        TempDir dir;
        QtScheduler scheduler;
        FakeSettingsStore defaults;
        FakeSoundPlayer sounds;
        FakeFrontApplication front;
        FakeSessionMonitor session;
        FakeAccessibility trust;
        FakeKeyStream keys;
        FakeApplicationInfo info;
        FakeNotices hud;
        FakeCardLoads loads;
        FakeWindowStates windowStates;
        X11PickerGrab grab;
        ScreenColorPicker picker { grab, scheduler };
        std::unique_ptr<X11Pasteboard> board;
        std::unique_ptr<HistoryStore> store;
        std::unique_ptr<X11KeyPoster> poster;
        std::unique_ptr<DirectPaste> direct;
        std::unique_ptr<Preferences> prefs;
        std::unique_ptr<AppModel> model;
        std::unique_ptr<ShelfController> panel;
        // Belongs to the shelf's window and is not to be used once panel is reset.
        VelmoButton* button = nullptr;
        std::unique_ptr<QProcess> window, holder;
    };

    TEST_F(ShelfEyedropperX11Test, ReturnKeepsTheColourUnderThePointer)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitForPicking()) << model->line().message().toStdString();
        EXPECT_TRUE(button->isSelected());
        shelfPickerRun(QStringLiteral("xdotool"), { "mousemove", "420", "140" });
        // Return is pressed only once an overlay reports a pointer position.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !picker.overlays().isEmpty() && picker.overlays().first()->picker()->pointer(); }, 5000));
        shelfPickerRun(QStringLiteral("xdotool"), { "key", "Return" });
        // This message marks the finished pick, so the checks below read the history and clipboard
        // without further waits.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return model->line().message() == QStringLiteral("Copied #1A2B3C · saved to the shelf"); }, 10000))
            << model->line().message().toStdString();
        EXPECT_FALSE(button->isSelected());
        EXPECT_EQ(storedColours(), QStringList { "#1A2B3C from Velmo Colours" });
        // Read by a separate process, this shows that the colour reached the X clipboard and not
        // just the model.
        EXPECT_EQ(shelfPickerRun(QStringLiteral("xclip"), { "-selection", "clipboard", "-o" }), "#1A2B3C");
        EXPECT_TRUE(panel->isVisible()) << "the shelf is back after the pick";
    }

    TEST_F(ShelfEyedropperX11Test, EscapeFromTheKeyboardStartedPickKeepsNothing)
    {
        // The button worked from the keyboard.
        button->setFocus();
        // This key goes straight to the widget as a Qt event; the later ones come from xdotool
        // through the X server, where the picker's grab is in force.
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_TRUE(waitForPicking());
        shelfPickerRun(QStringLiteral("xdotool"), { "mousemove", "420", "140" });
        shelfPickerRun(QStringLiteral("xdotool"), { "key", "x" });
        // The server hands on input in order: once a later move has arrived, the letter has been dealt with.
        shelfPickerRun(QStringLiteral("xdotool"), { "mousemove", "430", "150" });
        // The first move to x 420 cannot satisfy 429, so only the second one, to 430, ends the
        // wait; one pixel is left for rounding.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !picker.overlays().isEmpty() && picker.overlays().first()->picker()->pointer()
                    && picker.overlays().first()->picker()->pointer()->x() >= 429;
            },
            5000));
        EXPECT_TRUE(picker.isActive()) << "a letter is swallowed";
        shelfPickerRun(QStringLiteral("xdotool"), { "key", "Escape" });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.isActive(); }, 5000));
        // The eyedropper hears the end on its next turn.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !button->isSelected(); }, 5000));
        // The holder is started only after the pick has ended, since it tries to take the keyboard
        // itself.
        QByteArray line;
        holder = shelfPickerClient(kShelfKeyboardHolder, {}, &line);
        EXPECT_EQ(line, "grabbed") << "another client can take the keyboard at once";
        // A colour taken would be on its way to the history by now; the history answers in order.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->capture().pendingCaptures() == 0; }, 5000));
        EXPECT_TRUE(storedColours().isEmpty());
        EXPECT_TRUE(model->line().message().isEmpty());
    }

} // namespace
} // namespace velmo::test
