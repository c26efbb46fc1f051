// A card dragged out of a stand-in shelf on a real X server with a real window manager (openbox), driven by
// real pointer motion (xdotool), onto small foreign applications with the window classes of a browser, a
// text editor and a file manager.
#include "../app/PasteImages.h"
#include "app/AppModel.h"
#include "app/Preferences.h"
#include "capture/ClipboardMonitor.h"
#include "capture/DirectPaste.h"
#include "cards/CardView.h"
#include "platform/QtScheduler.h"
#include "platform/x11/X11FrontApplication.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SyntheticKeys.h"
#include "platform/x11/X11WindowStack.h"
#include "shelf/DragOut.h"
#include "store/HistoryStore.h"
#include "support/FakeAccessibility.h"
#include "support/FakeApplicationInfo.h"
#include "support/FakeKeyStream.h"
#include "support/FakeNotices.h"
#include "support/FakeSessionMonitor.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/TempDir.h"

#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

const QString dropTarget = QStringLiteral(VELMO_BINARY_DIR "/tests/shelf/velmo_drop_target");

// One foreign application window; its lines are collected as they come.
class Target {
public:
    Target(const QString& klass, bool accepting, QRect frame)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(dropTarget,
            { klass, accepting ? QStringLiteral("accept") : QStringLiteral("decline"), QString::number(frame.x()),
                QString::number(frame.y()), QString::number(frame.width()), QString::number(frame.height()) });
        EXPECT_TRUE(m_process.waitForStarted(10000));
        EXPECT_TRUE(waitFor("ready"));
    }
    ~Target()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    qint64 pid() const { return m_process.processId(); }
    // The first line beginning with `prefix`, waited for.
    std::optional<QString> waitFor(const QString& prefix, int ms = 15000)
    {
        std::optional<QString> found;
        (void)QTest::qWaitFor(
            [&] {
                read();
                for (const QString& line : m_lines)
                    if (line.startsWith(prefix)) {
                        found = line;
                        return true;
                    }
                return false;
            },
            ms);
        return found;
    }
    QStringList lines()
    {
        read();
        return m_lines;
    }

private:
    void read()
    {
        while (m_process.canReadLine())
            m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
    }
    QProcess m_process;
    QStringList m_lines;
};

class DragOutX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            return;
        s_wm = new QProcess;
        s_wm->start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        s_wm->waitForStarted(5000);
        QTest::qWait(600); // let it take over the screen
    }
    static void TearDownTestSuite()
    {
        if (s_wm) {
            s_wm->terminate();
            s_wm->waitForFinished(3000);
            delete s_wm;
            s_wm = nullptr;
        }
    }

    void SetUp() override
    {
        if (!s_wm || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs openbox and xdotool";
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        x11 = std::move(*X11Pasteboard::create({ {}, std::chrono::milliseconds(2000) }));
        store = std::move(
            *HistoryStore::open(dir.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, 1 << 28, 30))
                 .takeResult());
        poster = std::move(*X11KeyPoster::create(std::make_shared<X11SyntheticKeys>()));
        front = std::move(*X11FrontApplication::create());
        windows = std::move(*X11WindowStack::create());
        direct = std::make_unique<DirectPaste>(scheduler, *front, trust, *poster, info);
        prefs = std::make_unique<Preferences>(defaults, sounds);
        model = std::make_unique<AppModel>(AppModel::Services { store.get(), *prefs, defaults, scheduler, *x11, *front,
                                               session, trust, keys, *poster, *direct, hud },
            false);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isRepairingSearch() && !model->isRefreshing(); }, 10000));
        // The paste that follows a copy from the shelf goes into the paste target, as the shelf does it.
        QObject::connect(model.get(), &AppModel::copied, model.get(), [this](bool paste) {
            if (paste)
                direct->paste(model->pasteTarget(), 0, std::chrono::milliseconds(120), [] { return true; }, {}, {});
        });

        shelf.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        shelf.setGeometry(0, 460, 1280, 340);
        card = new CardView(&shelf);
        card->setGeometry(20, 20, 272, 292);
        DragOut::Host host;
        host.listed = [this] { return model->clips(); };
        host.selected = [this] { return selected; };
        host.selectOnly = [this](const QString& id) { selected = { id }; };
        host.shelfFrame = [this] { return shelf.frameGeometry(); };
        host.fadeShelf = [this](bool out) {
            shelf.setWindowOpacity(out ? 0 : 1);
            faded = out;
        };
        host.hideShelf = [this] { shelf.hide(); };
        host.pasteInstead = [this](const QList<Clip>& cards, const RunningApplication& target) {
            shelf.hide();
            model->setPasteTarget(target);
            model->copy(cards, false, true);
        };
        host.droppedText = [this](const QString& text) { dropped.append(text); };
        drag = std::make_unique<DragOut>(
            DragOut::Services { *model, windows.get(), direct.get(), &trust, &info, scheduler }, host);
        card->prepareDrag = [this] { drag->prepare(dragged); };
        card->dragData = [this] { return drag->start(dragged).release(); };
        card->onDragMoved = [this](QPoint at) { drag->moved(at); };
        card->onDragEnded = [this](QPoint at, Qt::DropAction action) {
            drag->ended(at, action);
            endings.append(action);
        };
        shelf.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shelf));
    }

    Clip item(const ClipboardPayload& payload)
    {
        const QString id
            = store->insert(payload, QStringLiteral("App"), QStringLiteral("app"), QDateTime::currentDateTimeUtc())
                  .result()
                  .value();
        bool done = false;
        model->refresh(false, true, [&] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        for (const Clip& clip : model->clips())
            if (clip.id == id)
                return clip;
        ADD_FAILURE() << "item not listed";
        return {};
    }

    // Presses on the card, moves out of the shelf in steps to `to` and lets go there; `escape` holds Escape
    // down as the button is released.
    void dragTo(QPoint to, bool escape = false)
    {
        const QPoint start = card->mapToGlobal(QPoint(120, 140));
        QStringList args { "mousemove", QString::number(start.x()), QString::number(start.y()), "sleep", "0.3",
            "mousedown", "1", "sleep", "0.3" };
        for (int i = 1; i <= 8; ++i) {
            const QPoint p = start + (to - start) * i / 8;
            args << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep"
                 << "0.12";
        }
        args << "sleep"
             << "0.4";
        if (escape)
            args << "keydown"
                 << "Escape"
                 << "sleep"
                 << "0.2";
        args << "mouseup"
             << "1";
        if (escape)
            args << "sleep"
                 << "0.3"
                 << "keyup"
                 << "Escape";
        const qsizetype before = endings.size();
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), args);
        ASSERT_TRUE(xdotool.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return endings.size() > before; }, 20000)) << "the drag never ended";
        (void)QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 5000);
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
    FakeAccessibility trust;
    FakeKeyStream keys;
    FakeApplicationInfo info;
    FakeNotices hud;
    std::unique_ptr<X11Pasteboard> x11;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<X11KeyPoster> poster;
    std::unique_ptr<X11FrontApplication> front;
    std::unique_ptr<X11WindowStack> windows;
    std::unique_ptr<DirectPaste> direct;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<DragOut> drag;
    QWidget shelf;
    CardView* card = nullptr;
    Clip dragged;
    QSet<QString> selected;
    bool faded = false;
    QStringList dropped;
    QList<Qt::DropAction> endings;
};

TEST_F(DragOutX11, AcceptedDropHidesTheShelfActivatesTheTargetAndLeavesTheTextOnTheClipboard)
{
    const Clip pic = item(picture(pngOf(40, 30)));
    const Clip note = item(text("a caption"));
    selected = { pic.id, note.id };
    dragged = pic;
    Target editor(QStringLiteral("Gedit"), true, QRect(700, 60, 400, 300));
    dragTo(QPoint(900, 200));
    EXPECT_EQ(endings.last(), Qt::CopyAction);
    const auto drop = editor.waitFor("drop ");
    ASSERT_TRUE(drop) << editor.lines().join(u'\n').toStdString();
    EXPECT_EQ(*drop, QStringLiteral("drop a caption|1")) << "the text and the picture's file";
    EXPECT_FALSE(shelf.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return front->frontmost() && front->frontmost()->pid == editor.pid(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboardText() == QStringLiteral("a caption"); }, 5000));
    EXPECT_EQ(dropped, QStringList { QStringLiteral("a caption") });
}

TEST_F(DragOutX11, ABrowserThatDeclinesGetsAPasteAndEscapeGivesNone)
{
    dragged = item(text("pasted instead"));
    Target browser(QStringLiteral("firefox"), false, QRect(700, 60, 400, 300));
    dragTo(QPoint(900, 200), true);
    EXPECT_EQ(endings.last(), Qt::IgnoreAction);
    EXPECT_TRUE(shelf.isVisible());
    EXPECT_FALSE(faded) << "the shelf came back";

    dragTo(QPoint(900, 200));
    EXPECT_EQ(endings.last(), Qt::IgnoreAction);
    const auto paste = browser.waitFor("paste ");
    ASSERT_TRUE(paste) << browser.lines().join(u'\n').toStdString();
    EXPECT_EQ(*paste, QStringLiteral("paste pasted instead"));
    EXPECT_EQ(browser.lines().filter(QStringLiteral("paste ")).size(), 1) << "Escape pasted nothing";
    EXPECT_FALSE(shelf.isVisible());
}

TEST_F(DragOutX11, TheFileManagerIsNotOfferedTheText)
{
    const Clip pic = item(picture(pngOf(20, 20)));
    const Clip note = item(text("stays behind"));
    selected = { pic.id, note.id };
    dragged = note;
    QProcess owner;
    owner.start(QStringLiteral("xclip"), { "-selection", "clipboard", "-quiet", "-i" });
    owner.write("before the drag");
    owner.closeWriteChannel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardText() == QStringLiteral("before the drag"); }, 5000));
    Target files(QStringLiteral("Nautilus"), true, QRect(700, 60, 400, 300));
    dragTo(QPoint(900, 200));
    ASSERT_TRUE(files.waitFor("drop "));
    EXPECT_TRUE(dropped.isEmpty());
    EXPECT_EQ(clipboardText(), QStringLiteral("before the drag"));
    owner.kill();
    owner.waitForFinished(3000);
}

} // namespace
