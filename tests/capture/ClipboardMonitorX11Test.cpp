#include "capture/ClipboardMonitor.h"
#include "platform/FutureReply.h"
#include "platform/QtScheduler.h"
#include "platform/x11/X11FrontApplication.h"
#include "platform/x11/X11Pasteboard.h"
#include "store/HistoryStore.h"
#include "support/FakeCaptureGate.h"
#include "support/FakeSessionMonitor.h"
#include "support/TempDir.h"
#include "support/XClients.h"

#include <QBuffer>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Stands in for the window manager: a window with WM_CLASS and _NET_WM_PID made the active window.
class ActiveWindow {
public:
    ActiveWindow(const QByteArray& instance, const QByteArray& klass)
    {
        m_conn = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        m_window = xcb_generate_id(m_conn);
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 10, 10, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const QByteArray wmClass = instance + '\0' + klass + '\0';
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            uint32_t(wmClass.size()), wmClass.constData());
        const uint32_t pid = uint32_t(::getpid());
        xcb_change_property(
            m_conn, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(
            m_conn, XCB_PROP_MODE_REPLACE, screen->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &m_window);
        std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); // a round trip
    }
    ~ActiveWindow() { xcb_disconnect(m_conn); }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    }
    xcb_connection_t* m_conn;
    xcb_window_t m_window;
};

struct Capture {
    ClipboardPayload payload;
    QString name, id;
};

// The whole road of a copy on the test X server: real xclip copies, real timers, the real pasteboard.
class MonitorX11Test : public ::testing::Test {
protected:
    MonitorX11Test()
    {
        QFile desktop(m_data.filePath(QStringLiteral("applications/org.example.Editor.desktop")));
        QDir().mkpath(m_data.filePath(QStringLiteral("applications")));
        EXPECT_TRUE(desktop.open(QIODevice::WriteOnly));
        desktop.write("[Desktop Entry]\nType=Application\nName=Example Editor\nExec=example-editor %F\n"
                      "StartupWMClass=ExampleEditor\n");
        desktop.close();
        qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
        qputenv("XDG_DATA_DIRS", m_data.path().toLocal8Bit());
        board = std::move(*X11Pasteboard::create({ {}, std::chrono::milliseconds(500) }));
        front = std::move(*X11FrontApplication::create());
        monitor = std::make_unique<ClipboardMonitor>(*board, scheduler, *front, session, gate);
        QObject::connect(monitor.get(), &ClipboardMonitor::captured, monitor.get(),
            [this](const ClipboardPayload& p, const QString& n, const QString& i) {
                captures.append({ p, n, i });
            });
        QObject::connect(
            monitor.get(), &ClipboardMonitor::status, monitor.get(), [this](const QString& m) { statuses.append(m); });
        monitor->setEnabled(true);
    }

    // Waits until the foreign copy is on the pasteboard and the monitor has taken it as seen and read it.
    void settle(qint64 before)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const qint64 now = board->changeCount();
                return now != before && monitor->lastChange() == now && !monitor->isReading();
            },
            10000));
    }
    // Copies a marker and waits until it is captured: whatever came before it has been dealt with.
    void marker()
    {
        const QByteArray text = "marker " + QByteArray::number(++m_markers);
        clients.copy("UTF8_STRING", text);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !captures.isEmpty() && captures.last().payload.items()[0][0].data == text; }, 10000));
        captures.removeLast();
    }
    void copy(const QByteArray& target, const QByteArray& data)
    {
        const qint64 before = board->changeCount();
        clients.copy(target, data);
        settle(before);
    }

    TempDir m_data;
    XClients clients;
    QtScheduler scheduler;
    FakeSessionMonitor session;
    FakeCaptureGate gate;
    std::unique_ptr<X11Pasteboard> board;
    std::unique_ptr<X11FrontApplication> front;
    std::unique_ptr<ClipboardMonitor> monitor;
    QList<Capture> captures;
    QStringList statuses;
    int m_markers = 0;
};

QByteArray pngBytes()
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(MonitorX11Test, ForeignCopiesAreCapturedWithTheFrontApplication)
{
    ActiveWindow editor("example-editor", "ExampleEditor");
    const QByteArray png = pngBytes();
    struct Case {
        QByteArray target, data;
        QList<ClipboardPayload::Item> items;
    } cases[] = {
        { "UTF8_STRING", "plain words", { { { QStringLiteral("public.utf8-plain-text"), "plain words" } } } },
        { "text/html", "<b>bold</b>",
            { { { QStringLiteral("public.html"), "<b>bold</b>" },
                { QStringLiteral("public.utf8-plain-text"), "bold" } } } },
        { "image/png", png, { { { QStringLiteral("public.png"), png } } } },
        { "text/uri-list", "file:///etc/hostname\nfile:///etc/passwd\n",
            { { { QStringLiteral("public.file-url"), "file:///etc/hostname" } },
                { { QStringLiteral("public.file-url"), "file:///etc/passwd" } } } },
        { "text/rtf", "{\\rtf1\\ansi Rich\\par}",
            { { { QStringLiteral("public.rtf"), "{\\rtf1\\ansi Rich\\par}" },
                { QStringLiteral("public.utf8-plain-text"), "Rich\n" } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.constData());
        captures.clear();
        copy(c.target, c.data);
        ASSERT_EQ(captures.size(), 1);
        EXPECT_EQ(captures[0].payload.items(), c.items);
        EXPECT_EQ(captures[0].id, "org.example.Editor");
        EXPECT_EQ(captures[0].name, "Example Editor");
    }
}

// Copies as file managers and browsers offer them (their targets, their bytes) are captured whole.
TEST_F(MonitorX11Test, CopiesFromDesktopApplicationsArriveWhole)
{
    ActiveWindow editor("example-editor", "ExampleEditor");
    const QByteArray page = "https://example.org/article";
    QByteArray pageUtf16;
    for (const char c : page)
        pageUtf16 += QByteArray(1, c) + '\0';
    const auto fileItem = [](const char* url) {
        return ClipboardPayload::Item { { QStringLiteral("public.file-url"), url } };
    };
    struct Case {
        const char* name;
        QList<std::pair<QByteArray, QByteArray>> targets;
        QList<ClipboardPayload::Item> files; // the items when files were copied
        QByteArray sourceUrl; // else the page kept beside the text
    } cases[] = {
        { "one file from a file manager that ends its list with a NUL",
            { { "text/uri-list", QByteArray("file:///etc/hostname\r\n") + '\0' } },
            { fileItem("file:///etc/hostname") }, {} },
        { "two files, and the file manager's own list beside",
            { { "text/uri-list", QByteArray("file:///etc/hostname\r\nfile:///etc/passwd") + '\0' },
                { "x-special/gnome-copied-files", "copy\nfile:///etc/hostname\nfile:///etc/passwd" } },
            { fileItem("file:///etc/hostname"), fileItem("file:///etc/passwd") }, {} },
        { "a page's text from Chromium",
            { { "UTF8_STRING", "some words" }, { "text/html", "<p>some words</p>" },
                { "chromium/x-source-url", page } },
            {}, page },
        { "a page's text from Firefox",
            { { "text/html", "<p>some words</p>" }, { "text/x-moz-url-priv", pageUtf16 },
                { "text/plain;charset=utf-8", "some words" } },
            {}, page },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        captures.clear();
        const qint64 before = board->changeCount();
        clients.offer(c.targets);
        settle(before);
        ASSERT_EQ(captures.size(), 1);
        if (!c.files.isEmpty()) {
            EXPECT_EQ(captures[0].payload.items(), c.files);
            continue;
        }
        const auto& reps = captures[0].payload.items().value(0);
        const auto source = std::find_if(reps.begin(), reps.end(),
            [](const Representation& r) { return r.type == QLatin1String("org.chromium.source-url"); });
        ASSERT_NE(source, reps.end());
        EXPECT_EQ(source->data, c.sourceUrl);
    }
    EXPECT_TRUE(statuses.isEmpty()) << statuses.join('\n').toStdString();
}

// Rich text offered as HTML alone (as some editors and web views copy it): the text a reader sees in it is what
// the card shows, what search finds and what a plain editor receives when the item is put back.
TEST_F(MonitorX11Test, AnHtmlOnlyCopyIsShownFoundAndPastedAsText)
{
    ActiveWindow editor("example-editor", "ExampleEditor");
    copy("text/html", "<meta charset=\"utf-8\"><h1>Quarterly plan</h1><p>Numbers &amp; d\xC3\xA9tails</p>");
    ASSERT_EQ(captures.size(), 1);
    const ClipboardPayload payload = captures[0].payload;
    EXPECT_EQ(payload.text(), QStringLiteral("Quarterly plan\nNumbers & d\u00E9tails"));

    QTemporaryDir folder;
    auto store
        = HistoryStore::open(folder.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, qint64(1) << 34, 30))
              .takeResult();
    ASSERT_TRUE(store);
    const auto id = (*store)
                        ->insert(payload, QStringLiteral("Example Editor"), QStringLiteral("org.example.Editor"),
                            QDateTime::currentDateTimeUtc())
                        .result();
    ASSERT_TRUE(id.has_value());
    ClipQuery query;
    query.text = QStringLiteral("numbers");
    const auto found = (*store)->query(query).result();
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 1);
    EXPECT_EQ(found->first().title, QStringLiteral("Quarterly plan"));
    EXPECT_TRUE(found->first().preview.contains(QStringLiteral("Numbers & d\u00E9tails")));

    ASSERT_TRUE(monitor->write(payload, false, false));
    EXPECT_EQ(XClients::paste("text/plain").data, "Quarterly plan\nNumbers & d\xC3\xA9tails");
    EXPECT_TRUE(XClients::paste("text/html").data.contains("<h1>Quarterly plan</h1>"));
}

// A painting program offers its picture with a zip of its layers that differs on every request: the same picture
// copied twice is one item in the history.
TEST_F(MonitorX11Test, ThePictureCopiedAgainWithAnotherLayerArchiveStaysOneItem)
{
    ActiveWindow painter("krita", "krita");
    QTemporaryDir folder;
    auto store
        = HistoryStore::open(folder.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, qint64(1) << 34, 30))
              .takeResult();
    ASSERT_TRUE(store);
    const QByteArray png = pngBytes();
    QStringList ids;
    for (const QByteArray& zip :
        { QByteArray("PK\x03\x04 layers saved 10:01"), QByteArray("PK\x03\x04 layers 10:02") }) {
        captures.clear();
        const qint64 before = board->changeCount();
        clients.offer({ { "image/png", png }, { "application/zip", zip } });
        settle(before);
        ASSERT_EQ(captures.size(), 1);
        QStringList types;
        for (const Representation& rep : captures[0].payload.items().value(0))
            types << rep.type;
        EXPECT_TRUE(types.contains(QStringLiteral("public.zip-archive"))) << types.join(' ').toStdString();
        const auto id = (*store)
                            ->insert(captures[0].payload, QStringLiteral("Krita"), QStringLiteral("org.kde.krita"),
                                QDateTime::currentDateTimeUtc())
                            .result();
        ASSERT_TRUE(id.has_value());
        ids << *id;
    }
    EXPECT_EQ(ids.value(0), ids.value(1)) << "the same picture is one item";
}

TEST_F(MonitorX11Test, MarkedCopiesAndOwnWritesAreNotCaptured)
{
    copy("x-kde-passwordManagerHint", "secret");
    copy("org.nspasteboard.ConcealedType", "");
    ASSERT_TRUE(
        monitor->write(ClipboardPayload({ { { QStringLiteral("public.utf8-plain-text"), "ours" } } }), false, false));
    EXPECT_EQ(XClients::paste("UTF8_STRING").data, "ours");
    ASSERT_TRUE(monitor->write(ClipboardPayload({ { { QStringLiteral("public.utf8-plain-text"), "ours, promised" } } }),
        false, true, monitor.get(), [](const PasteboardRead&) {}));
    EXPECT_EQ(XClients::paste("UTF8_STRING").data, "ours, promised");
    marker();
    EXPECT_TRUE(captures.isEmpty());
    EXPECT_TRUE(statuses.isEmpty());
}

TEST_F(MonitorX11Test, ABurstOfCopiesEndsWithTheLastCapturedAndNothingTwice)
{
    constexpr int burst = 20;
    const qint64 before = board->changeCount();
    for (int i = 0; i < burst; ++i) {
        // Each copy once the one before owns the clipboard: all twenty really happen, in this order.
        const qint64 prior = board->changeCount();
        clients.copy("UTF8_STRING", "burst " + QByteArray::number(i));
        ASSERT_TRUE(QTest::qWaitFor([&] { return board->changeCount() != prior; }, 10000)) << i;
    }
    const QByteArray last = "burst " + QByteArray::number(burst - 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !captures.isEmpty() && captures.last().payload.items()[0][0].data == last; }, 10000));
    marker();
    QSet<QByteArray> seen;
    int previous = -1;
    for (const Capture& c : captures) {
        const QByteArray data = c.payload.items()[0][0].data;
        EXPECT_FALSE(seen.contains(data)) << data.constData() << " captured twice";
        seen.insert(data);
        const int number = data.mid(6).toInt();
        EXPECT_GT(number, previous) << "captured out of order";
        previous = number;
    }
    EXPECT_GE(board->changeCount() - before, burst);
    EXPECT_TRUE(statuses.isEmpty());
}

// Four clients copying over each other as fast as they can, and one owner taking the clipboard 200 times in a
// second: each owner change is captured at most once (a read that met a newer owner than the change it was
// started for is dropped, and the newer change is read on its own), and no copy is captured twice.
TEST_F(MonitorX11Test, FloodsOfOwnerChangesCaptureEachChangeAtMostOnce)
{
    for (const char* flood : { "four clients", "one owner flapping" }) {
        SCOPED_TRACE(flood);
        captures.clear();
        const qint64 before = board->changeCount();
        std::vector<std::unique_ptr<QProcess>> copiers;
        if (QByteArray(flood) == "four clients") {
            for (int client = 0; client < 4; ++client) {
                copiers.push_back(std::make_unique<QProcess>());
                // Each copy in the background: it keeps the clipboard until the next one takes it.
                copiers.back()->start(QStringLiteral("sh"),
                    { QStringLiteral("-c"),
                        QStringLiteral("for i in $(seq 1 60); do printf 'flood %1-%s' $i | xclip -selection clipboard "
                                       "-quiet -t UTF8_STRING >/dev/null 2>&1 & sleep 0.02; done")
                            .arg(client) });
            }
            // The monitor captures while they copy.
            for (auto& copier : copiers)
                ASSERT_TRUE(QTest::qWaitFor([&] { return copier->state() == QProcess::NotRunning; }, 60000));
            // Every copy took the clipboard once (the one before it then ends).
            ASSERT_TRUE(QTest::qWaitFor([&] { return board->changeCount() - before >= 4 * 60; }, 30000));
        } else {
            QProcess* owner = clients.flap(200);
            ASSERT_TRUE(QTest::qWaitFor([&] { return owner->readAllStandardOutput().contains("done"); }, 20000));
        }
        marker();
        const qint64 changes = board->changeCount() - before;
        EXPECT_LE(captures.size(), changes) << "more captures than owner changes";
        QSet<QByteArray> seen;
        for (const Capture& c : captures) {
            const QByteArray data = c.payload.items()[0][0].data;
            if (data == "foreign")
                continue; // the flapping owner's one copy, offered anew at each change
            EXPECT_FALSE(seen.contains(data)) << data.constData() << " captured twice";
            seen.insert(data);
        }
    }
}

// An owner that never answers, and one that hands its picture over in pieces each just inside the time-out:
// both are cut off at one deadline and nothing of theirs is captured; the next copy is.
TEST_F(MonitorX11Test, AHungOrDribblingOwnerCostsOneTimeOutThenCaptureGoesOn)
{
    for (const char* mode : { "hang", "dribble" }) {
        SCOPED_TRACE(mode);
        captures.clear();
        const qint64 before = board->changeCount();
        clients.misbehavingOwner(QString::fromLatin1(mode));
        settle(before);
        EXPECT_TRUE(captures.isEmpty());
        copy("UTF8_STRING", QByteArray("next after ") + mode);
        ASSERT_EQ(captures.size(), 1);
        EXPECT_EQ(captures[0].payload.items()[0][0].data, QByteArray("next after ") + mode);
    }
}

TEST_F(MonitorX11Test, SaveAndRestoreRoundTrip)
{
    copy("text/html", "<p>saved</p>");
    std::optional<std::optional<ClipboardMonitor::SavedItems>> saved;
    whenReady(monitor->contents(), monitor.get(), [&](auto items) { saved = std::move(items); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 10000));
    ASSERT_TRUE(saved->has_value());

    ASSERT_TRUE(monitor->write(
        ClipboardPayload({ { { QStringLiteral("public.utf8-plain-text"), "expanded" } } }), false, true));
    EXPECT_EQ(XClients::paste("UTF8_STRING").data, "expanded");
    ASSERT_TRUE(monitor->restore(**saved));
    EXPECT_EQ(XClients::paste("text/html").data, "<p>saved</p>");
    const auto targets = XClients::paste("TARGETS").data;
    EXPECT_FALSE(targets.contains("org.nspasteboard.TransientType"));
}

} // namespace
