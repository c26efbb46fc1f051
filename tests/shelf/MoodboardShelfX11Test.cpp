// The moodboard from the real shelf (the controller on a real model and history file, with the X11 services the
// program uses) on a real X server with a real window manager (openbox): three picture cards selected, Ctrl+Shift+M
// typed with xdotool, the sheet's paste and copy read back by xclip as another client would, and the preview
// dragged onto a small foreign application.
#include "DropTargetApp.h"
#include "ShelfShownWait.h"
#include "app/model/AppModel.h"
#include "app/model/HistoryList.h"
#include "app/model/StoreMaintenance.h"
#include "app/prefs/Preferences.h"
#include "app/services/ThumbnailService.h"
#include "capture/DirectPaste.h"
#include "moodboard/AppMoodboardSources.h"
#include "moodboard/MoodboardEntry.h"
#include "moodboard/MoodboardPreview.h"
#include "moodboard/MoodboardView.h"
#include "platform/FutureReply.h"
#include "platform/QtScheduler.h"
#include "platform/VideoFrameReader.h"
#include "platform/freedesktop/ProcApplicationInfo.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11FrontApplication.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SyntheticKeys.h"
#include "platform/x11/X11WindowStack.h"
#include "platform/x11/X11WindowStates.h"
#include "shelf/ShelfController.h"
#include "shelf/ShelfState.h"
#include "shelf/selection/ShelfSelectionArea.h"
#include "shelf/window/ShelfWindow.h"
#include "store/HistoryStore.h"
#include "support/FakeCardLoads.h"
#include "support/FakeKeyStream.h"
#include "support/FakeNotices.h"
#include "support/FakeSessionMonitor.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/PasteImages.h"
#include "support/RequiredTool.h"
#include "support/SuiteWindowManager.h"
#include "support/TempDir.h"
#include "theme/AnchoredPanel.h"
#include "theme/VelmoButton.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// No films in these tests.
class MoodboardShelfNoFrames final : public VideoFrameReader {
public:
    QFuture<std::optional<QByteArray>> firstFrame(const QString&, int) override
    {
        return QtFuture::makeReadyFuture(std::optional<QByteArray>());
    }
};

QByteArray moodboardShelfPng(QColor colour, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return png;
}

class MoodboardShelfX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_wm = test::startSuiteWindowManager(); }
    static void TearDownTestSuite() { test::stopSuiteWindowManager(s_wm); }

    void SetUp() override
    {
        VELMO_REQUIRE_TOOL(s_wm && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
                && !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty(),
            "openbox, xdotool or xclip");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        defaults.setValue(QStringLiteral("directPaste"), true);
        defaults.setValue(QStringLiteral("captureEnabled"), false);
        x11 = std::move(*X11Pasteboard::create({ {}, std::chrono::milliseconds(2000) }));
        store = std::move(
            *HistoryStore::open(dir.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, 1 << 28, 30))
                 .takeResult());
        poster = std::move(*X11KeyPoster::create(std::make_shared<X11SyntheticKeys>()));
        front = std::move(*X11FrontApplication::create());
        ASSERT_TRUE(trust.isTrusted()) << "the X server offers synthetic keys";
        direct = std::make_unique<DirectPaste>(scheduler, *front, trust, *poster, info);
        prefs = std::make_unique<Preferences>(defaults, sounds);
        model = std::make_unique<AppModel>(AppModel::Services { store.get(), *prefs, defaults, scheduler, *x11, *front,
                                               session, trust, keys, *poster, *direct, hud },
            false);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !model->maintenance().isRepairingSearch() && !model->history().isRefreshing(); }, 10000));
        pictures = std::make_unique<ThumbnailService>(*store, frames);
        sources = std::make_unique<AppMoodboardSources>(*model, *pictures, loads, scheduler);

        ShelfController::Services services { *model, scheduler, *front, loads, windowStates };
        services.directPaste = direct.get();
        services.trust = &trust;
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

    QString item(const ClipboardPayload& payload)
    {
        const QString id
            = store->insert(
                       payload, QStringLiteral("Viewer"), QStringLiteral("viewer"), QDateTime::currentDateTimeUtc())
                  .result()
                  .value();
        bool done = false;
        whenReady(model->history().refresh(false, true), model.get(), [&] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return id;
    }

    void open()
    {
        panel->show(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->window()->isActiveWindow(); }, 5000));
        ASSERT_TRUE(waitForShelfShown(*panel));
    }

    // Selects every card and types Ctrl+Shift+M; the sheet that comes.
    MoodboardView* openSheet()
    {
        open();
        panel->selection().selectAll();
        QSignalSpy shown(panel->moodboard(), &MoodboardEntry::sheetShown);
        EXPECT_TRUE(xdotool({ "key", "ctrl+shift+m" }));
        EXPECT_TRUE(shown.wait(15000)) << "Ctrl+Shift+M opens the sheet";
        MoodboardView* view = panel->moodboard()->view();
        if (view) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return view->shownGeneration() > 0; }, 15000));
        }
        return view;
    }

    static bool xdotool(const QStringList& args)
    {
        QProcess x;
        x.start(QStringLiteral("xdotool"), args);
        return x.waitForFinished(10000) && x.exitCode() == 0;
    }

    // What another client reads from the clipboard.
    static QByteArray clipboard(const QString& target)
    {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), { "-selection", "clipboard", "-t", target, "-o" });
        xclip.waitForFinished(10000);
        return xclip.readAllStandardOutput();
    }
    static QStringList clipboardTargets()
    {
        return QString::fromUtf8(clipboard(QStringLiteral("TARGETS"))).split(u'\n', Qt::SkipEmptyParts);
    }

    // A click on a control of the sheet. The sheet's popover may reach over the shelf on this small screen,
    // so the press goes to the control itself rather than to whatever window is topmost at that point.
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    static inline QProcess* s_wm = nullptr;
    TempDir dir;
    QtScheduler scheduler;
    FakeSettingsStore defaults;
    FakeSoundPlayer sounds;
    FakeSessionMonitor session;
    X11AccessibilityTrust trust;
    FakeKeyStream keys;
    ProcApplicationInfo info;
    FakeNotices hud;
    FakeCardLoads loads;
    MoodboardShelfNoFrames frames;
    X11WindowStates windowStates;
    std::unique_ptr<X11Pasteboard> x11;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<X11KeyPoster> poster;
    std::unique_ptr<X11FrontApplication> front;
    std::unique_ptr<DirectPaste> direct;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ThumbnailService> pictures;
    std::unique_ptr<AppMoodboardSources> sources;
    std::unique_ptr<ShelfController> panel;
};

// The target stands left of the sheet, which on this 1280 × 800 screen covers the rest of the room above the
// shelf.
const QRect moodboardTargetFrame(0, 40, 110, 300);

TEST_F(MoodboardShelfX11, ThreePicturesPasteCopyAsPdfAndLayersAndDragOut)
{
    item(picture(moodboardShelfPng(QColor(200, 60, 40), 120, 80)));
    item(picture(moodboardShelfPng(QColor(40, 160, 90), 80, 120)));
    item(picture(moodboardShelfPng(QColor(40, 80, 200), 100, 100)));
    DropTargetApp editor(QStringLiteral("Gedit"), QStringLiteral("accept"), moodboardTargetFrame);

    MoodboardView* view = openSheet();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->board().items.size(), 3);
    EXPECT_EQ(view->format(), MoodboardFormat::image);
    // Paste: the sheet closes, the shelf hides, and another client reads the board as a PNG.
    click(view->primaryButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardTargets().contains(QStringLiteral("image/png")); }, 5000))
        << clipboardTargets().join(u' ').toStdString();
    const QImage pasted = QImage::fromData(clipboard(QStringLiteral("image/png")), "png");
    ASSERT_FALSE(pasted.isNull());
    EXPECT_EQ(pasted.width(), 3200);

    // Copy as PDF (with its PNG beside it), then as layers; the sheet stays open.
    view = openSheet();
    ASSERT_TRUE(view);
    click(view->formatButton(MoodboardFormat::pdf));
    click(view->copyButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardTargets().contains(QStringLiteral("application/pdf")); }, 5000))
        << clipboardTargets().join(u' ').toStdString();
    EXPECT_TRUE(clipboardTargets().contains(QStringLiteral("image/png")));
    EXPECT_TRUE(clipboard(QStringLiteral("application/pdf")).startsWith("%PDF"));
    EXPECT_EQ(model->line().message(), QStringLiteral("Moodboard copied"));
    EXPECT_TRUE(panel->moodboard()->panel().isOpen());
    click(view->formatButton(MoodboardFormat::layers));
    click(view->copyButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardTargets().contains(QStringLiteral("image/svg+xml")); }, 5000))
        << clipboardTargets().join(u' ').toStdString();
    EXPECT_TRUE(clipboard(QStringLiteral("image/svg+xml")).startsWith("<svg xmlns="));

    // Drag the preview onto the other application: it receives the exported file.
    MoodboardPreview* preview = view->preview();
    const QPoint from = preview->mapToGlobal(preview->imageFrame().center().toPoint());
    const QPoint to(55, 190);
    ASSERT_TRUE(editor.dragOnto(from, to)) << editor.lines().join(u'\n').toStdString();
    const auto enter = editor.waitFor("enter ");
    ASSERT_TRUE(enter) << editor.lines().join(u'\n').toStdString();
    EXPECT_TRUE(enter->contains(QStringLiteral("text/uri-list"))) << enter->toStdString();
    const auto drop = editor.waitFor("drop ");
    ASSERT_TRUE(drop) << editor.lines().join(u'\n').toStdString();
    EXPECT_TRUE(drop->endsWith(QStringLiteral("|1"))) << drop->toStdString();
    const QString exported = dir.path() + QStringLiteral("/velmo/Moodboard ")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".png");
    EXPECT_TRUE(QFile::exists(exported)) << exported.toStdString();
}

} // namespace
