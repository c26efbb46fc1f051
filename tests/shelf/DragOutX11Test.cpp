// A card dragged out of the real shelf (the controller on a real model and history file, with the X11 services
// the program uses) on a real X server with a real window manager (openbox), driven by real pointer motion
// (xdotool), onto small foreign applications with the window classes of a browser, a text editor and a file
// manager.
#include "DropTargetApp.h"
#include "ShelfShownWait.h"
#include "app/model/AppModel.h"
#include "app/prefs/Preferences.h"
#include "capture/DirectPaste.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "platform/FutureReply.h"
#include "platform/QtScheduler.h"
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
#include "shelf/drag/DragOut.h"
#include "shelf/drag/ShelfDragArea.h"
#include "shelf/selection/ShelfSelectionArea.h"
#include "shelf/strip/CardStrip.h"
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

#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class DragOutX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_wm = test::startSuiteWindowManager(); }
    static void TearDownTestSuite() { test::stopSuiteWindowManager(s_wm); }

    void SetUp() override
    {
        VELMO_REQUIRE_TOOL(
            s_wm && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "openbox or xdotool");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        // A copy from the shelf pastes into the application it goes back to.
        defaults.setValue(QStringLiteral("directPaste"), true);
        // The list holds what the tests store, not what they put on the clipboard.
        defaults.setValue(QStringLiteral("captureEnabled"), false);
        x11 = std::move(*X11Pasteboard::create({ {}, std::chrono::milliseconds(2000) }));
        store = std::move(
            *HistoryStore::open(dir.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, 1 << 28, 30))
                 .takeResult());
        poster = std::move(*X11KeyPoster::create(std::make_shared<X11SyntheticKeys>()));
        front = std::move(*X11FrontApplication::create());
        windows = std::move(*X11WindowStack::create());
        ASSERT_TRUE(trust.isTrusted()) << "the X server offers synthetic keys";
        direct = std::make_unique<DirectPaste>(scheduler, *front, trust, *poster, info);
        prefs = std::make_unique<Preferences>(defaults, sounds);
        model = std::make_unique<AppModel>(AppModel::Services { store.get(), *prefs, defaults, scheduler, *x11, *front,
                                               session, trust, keys, *poster, *direct, hud },
            false);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !model->maintenance().isRepairingSearch() && !model->history().isRefreshing(); }, 10000));

        ShelfController::Services services { *model, scheduler, *front, loads, windowStates };
        services.directPaste = direct.get();
        services.trust = &trust;
        services.windows = windows.get();
        services.applicationInfo = &info;
        panel = std::make_unique<ShelfController>(services);
        QObject::connect(panel.get(), &Shelf::textDropped, [this](const QString& text) { dropped.append(text); });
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
        const QString id
            = store->insert(payload, QStringLiteral("App"), QStringLiteral("app"), QDateTime::currentDateTimeUtc())
                  .result()
                  .value();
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

    CardView* card(const QString& id)
    {
        const QList<Clip>& listed = panel->state().renderedClips();
        for (int i = 0; i < listed.size(); ++i)
            if (listed.at(i).id == id)
                if (ClipCell* cell = panel->collection()->cellForIndex(i))
                    return cell->card();
        ADD_FAILURE() << "no card for the item";
        return nullptr;
    }

    // Presses on the item's card, moves in steps to `to` and lets go there once `target` has seen the drag and
    // answered it; `escape` holds Escape down as the button is released. Returns once the drag has ended.
    void dragTo(DropTargetApp& target, const QString& id, QPoint to, bool escape = false)
    {
        CardView* view = card(id);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(target.dragOnto(view->mapToGlobal(view->rect().center()), to, escape))
            << "the target never saw the drag come over it: " << target.lines().join(u'\n').toStdString();
        // A drag that started keeps its count of cards after it ended.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return panel->drag().dragOut().dragCount() > 0 && !panel->state().draggingCards(); }, 5000))
            << "the drag never started or never ended";
    }

    // The shelf came back after the drag: shown, opaque and taking the pointer again.
    void expectShelfBack()
    {
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->window()->windowOpacity() > 0.99; }, 3000));
        EXPECT_FALSE(panel->window()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
        EXPECT_FALSE(panel->drag().draggingOut());
        EXPECT_FALSE(panel->state().draggingCards());
    }

    // The shelf, shown again if the drag hid it, answers a click on a card, the arrow keys and Return.
    void expectShelfTakesInput(const QStringList& newestFirst)
    {
        if (!panel->isVisible())
            open();
        // Active for Qt and for the window manager alike (the window the X server gives the keys to).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return panel->window()->isActiveWindow()
                    && front->activeWindow() == FrontApplication::WindowId(panel->window()->winId());
            },
            5000))
            << "the shelf has the keyboard; the active window is \"" << activeWindowName().toStdString() << '"';
        CardView* second = card(newestFirst.at(1));
        ASSERT_NE(second, nullptr);
        const QPoint at = second->mapToGlobal(second->rect().center());
        ASSERT_TRUE(
            xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.2", "click", "1" }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->state().focusID() == newestFirst.at(1); }, 5000))
            << "a click on a card selects it";
        ASSERT_TRUE(xdotool({ "key", "Right" }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->state().focusID() == newestFirst.at(2); }, 5000))
            << "Right moves the focus to the next card; the active window is \"" << activeWindowName().toStdString()
            << "\", Qt's focus is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        ASSERT_TRUE(xdotool({ "key", "Return" }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000)) << "Return copies and hides";
        EXPECT_TRUE(QTest::qWaitFor([&] { return clipboardText() == QStringLiteral("third"); }, 5000));
    }

    static QString activeWindowName()
    {
        QProcess x;
        x.start(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow"), QStringLiteral("getwindowname") });
        x.waitForFinished(3000);
        return QString::fromUtf8(x.readAllStandardOutput()).trimmed();
    }

    static bool xdotool(const QStringList& args)
    {
        QProcess x;
        x.start(QStringLiteral("xdotool"), args);
        return x.waitForFinished(10000) && x.exitCode() == 0;
    }

    QString clipboardText()
    {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), { "-selection", "clipboard", "-o" });
        xclip.waitForFinished(5000);
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }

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
    X11WindowStates windowStates;
    std::unique_ptr<X11Pasteboard> x11;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<X11KeyPoster> poster;
    std::unique_ptr<X11FrontApplication> front;
    std::unique_ptr<X11WindowStack> windows;
    std::unique_ptr<DirectPaste> direct;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ShelfController> panel;
    QStringList dropped;
};

// Targets sit above the shelf, which lies along the bottom of the 1280 x 800 screen.
const QRect targetFrame(700, 60, 400, 300);
const QPoint overTarget(900, 200);

TEST_F(DragOutX11, AcceptedDropHidesTheShelfActivatesTheTargetAndLeavesTheTextOnTheClipboard)
{
    const QString pic = item(picture(pastePng(40, 30)));
    item(text("a caption"));
    DropTargetApp editor(QStringLiteral("Gedit"), QStringLiteral("accept"), targetFrame);
    open();
    panel->selection().selectAll();
    dragTo(editor, pic, overTarget);
    const auto drop = editor.waitFor("drop ");
    ASSERT_TRUE(drop) << editor.lines().join(u'\n').toStdString();
    EXPECT_EQ(*drop, QStringLiteral("drop a caption|1")) << "the text and the picture's file";
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return front->frontmost() && front->frontmost()->pid == editor.pid(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboardText() == QStringLiteral("a caption"); }, 5000));
    EXPECT_EQ(dropped, QStringList { QStringLiteral("a caption") });
    EXPECT_TRUE(editor.lines().filter(QStringLiteral("paste ")).isEmpty()) << "an editor is not pasted into";
}

TEST_F(DragOutX11, ABrowserThatDeclinesGetsAPasteAndEscapeGivesNone)
{
    const QString id = item(text("pasted instead"));
    DropTargetApp browser(QStringLiteral("firefox"), QStringLiteral("decline"), targetFrame);
    open();
    dragTo(browser, id, overTarget, true);
    expectShelfBack();

    dragTo(browser, id, overTarget);
    const auto paste = browser.waitFor("paste ");
    ASSERT_TRUE(paste) << browser.lines().join(u'\n').toStdString();
    EXPECT_EQ(*paste, QStringLiteral("paste pasted instead"));
    EXPECT_EQ(browser.lines().filter(QStringLiteral("paste ")).size(), 1) << "Escape pasted nothing";
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(dropped.isEmpty());
}

TEST_F(DragOutX11, ATargetThatDeclinesAndIsNoBrowserGetsNothingAndTheShelfReturns)
{
    const QString id = item(text("stays put"));
    DropTargetApp editor(QStringLiteral("Gedit"), QStringLiteral("decline"), targetFrame);
    open();
    QSignalSpy pasteAsked(&panel->drag(), &ShelfDragArea::pasteRequested);
    dragTo(editor, id, overTarget);
    ASSERT_TRUE(editor.waitFor("enter "));
    // The end of the drop either asks for a paste or brings the shelf back, never both: with the shelf back, no
    // paste was asked for, so none can reach the editor later.
    expectShelfBack();
    EXPECT_EQ(pasteAsked.count(), 0);
    EXPECT_TRUE(editor.lines().filter(QStringLiteral("paste ")).isEmpty());
}

TEST_F(DragOutX11, TheFileManagerIsNotOfferedTheText)
{
    item(picture(pastePng(20, 20)));
    const QString note = item(text("stays behind"));
    QProcess owner;
    owner.start(QStringLiteral("xclip"), { "-selection", "clipboard", "-quiet", "-i" });
    owner.write("before the drag");
    owner.closeWriteChannel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardText() == QStringLiteral("before the drag"); }, 5000));
    DropTargetApp files(QStringLiteral("Nautilus"), QStringLiteral("accept"), targetFrame);
    open();
    panel->selection().selectAll();
    dragTo(files, note, overTarget);
    const auto drop = files.waitFor("drop ");
    ASSERT_TRUE(drop) << files.lines().join(u'\n').toStdString();
    EXPECT_EQ(*drop, QStringLiteral("drop stays behind|1"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(dropped.isEmpty());
    EXPECT_EQ(clipboardText(), QStringLiteral("before the drag"));
    owner.kill();
    owner.waitForFinished(3000);
}

TEST_F(DragOutX11, AfterEveryEndOfADragTheShelfTakesClicksAndKeysAgain)
{
    struct Case {
        const char* name;
        const char* mode; // how the target answers
        bool escape; // the user cancels as the button is released
    };
    const Case cases[] = {
        { "accepted by an editor", "accept", false },
        { "refused by an editor", "decline", false },
        { "cancelled with Escape", "decline", true },
    };
    const QString third = item(text("third"));
    const QString second = item(text("second"));
    const QString first = item(text("first"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropTargetApp editor(QStringLiteral("Gedit"), QString::fromLatin1(c.mode), targetFrame);
        open();
        dragTo(editor, first, overTarget, c.escape);
        if (QLatin1String(c.mode) == QLatin1String("accept")) {
            ASSERT_TRUE(editor.waitFor("drop ")) << editor.lines().join(u'\n').toStdString();
            // The accepted drop hands the keyboard to the target; the user opens the shelf after that.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return front->frontmost() && front->frontmost()->pid == editor.pid(); }, 5000));
        } else
            ASSERT_TRUE(editor.waitFor("enter ")) << editor.lines().join(u'\n').toStdString();
        expectShelfTakesInput({ first, second, third });
    }
}

} // namespace
