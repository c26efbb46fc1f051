#include "platform/x11/X11FrontApplication.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Stands in for the window manager: windows with WM_CLASS and _NET_WM_PID, made the active window on demand.
class ActivatingWindowManager {
public:
    // Connects to the display named by the environment, the same one the object under test uses
    // when it is created without a name.
    ActivatingWindowManager()
        : m_conn(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root)
    {
    }
    ~ActivatingWindowManager()
    {
        const xcb_window_t none = XCB_WINDOW_NONE;
        xcb_change_property(
            m_conn, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &none);
        // A disconnect drops what is still queued: the reset goes out first, so the next test finds no active window.
        roundTrip();
        xcb_disconnect(m_conn);
    }

    xcb_window_t window(const QByteArray& instance, const QByteArray& klass)
    {
        const xcb_window_t window = xcb_generate_id(m_conn);
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        // WM_CLASS holds two strings, each ended by a NUL: "editor" and "Editor" give 14 bytes,
        // the instance first and the class after it. The tests expect the class part back as the
        // identifier.
        const QByteArray wmClass = instance + '\0' + klass + '\0';
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            uint32_t(wmClass.size()), wmClass.constData());
        // Each window claims this test process as its owner, so the process id cannot tell two
        // applications apart here; only WM_CLASS does.
        const uint32_t pid = uint32_t(::getpid());
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        roundTrip();
        return window;
    }

    // Returns once the server has sent the change to every client watching the root window.
    void activate(xcb_window_t window)
    {
        xcb_change_property(
            m_conn, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
        roundTrip();
    }

    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(m_conn, window);
        roundTrip();
    }

private:
    // The server handles a connection's requests in order, so the reply to this harmless question
    // proves that the earlier ones were carried out. The reply belongs to the caller and is freed
    // at once.
    void roundTrip() { std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }
    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    }
    // Declared before m_root, whose initializer finds the root window through this connection.
    xcb_connection_t* m_conn;
    xcb_window_t m_root;
};

class X11FrontApplicationTest : public ::testing::Test {
protected:
    X11FrontApplicationTest()
    {
        QDir().mkpath(m_data.filePath(QStringLiteral("applications")));
        // Both variables point at the temporary directory, so entries installed on the machine
        // cannot name the test's windows. They are set before create(), while the directory is
        // still empty of entries.
        qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
        qputenv("XDG_DATA_DIRS", m_data.path().toLocal8Bit());
        auto created = X11FrontApplication::create();
        EXPECT_TRUE(created.has_value());
        front = std::move(*created);
        QObject::connect(front.get(), &FrontApplication::didActivateApplication, front.get(),
            [this](const RunningApplication& app) { activations.append(app.identifier); });
    }
    void install(const QString& id, const QByteArray& contents)
    {
        // The file is closed when it goes out of scope, so the whole entry is on disk by the time
        // install() returns.
        QFile file(m_data.filePath(QStringLiteral("applications/") + id + QStringLiteral(".desktop")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    TempDir m_data;
    ActivatingWindowManager wm;
    std::unique_ptr<X11FrontApplication> front;
    QStringList activations;
};

TEST_F(X11FrontApplicationTest, AnAskRightAfterAnActivationLosesNoActivation)
{
    const xcb_window_t editor = wm.window("editor", "Editor");
    const xcb_window_t terminal = wm.window("terminal", "Terminal");

    wm.activate(editor);
    // The question reads the connection, and with it the activation's event, before the event loop runs.
    ASSERT_EQ(front->frontmost().value_or(RunningApplication {}).identifier, "Editor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !activations.isEmpty(); }, 5000));
    EXPECT_EQ(activations, QStringList { "Editor" });

    // The same inside an observer: another activation arrives while it asks.
    bool switched = false;
    QObject::connect(
        front.get(), &FrontApplication::didActivateApplication, front.get(), [&](const RunningApplication& app) {
            // The identifier is tested first, so an activation of Editor leaves the flag alone.
            // The exchange then lets only the first Terminal through; without it, each further
            // Terminal would switch back again.
            if (app.identifier != QLatin1String("Terminal") || std::exchange(switched, true))
                return;
            wm.activate(editor);
            (void)front->frontmost();
        });
    wm.activate(terminal);
    // The third activation is the one made inside the observer. The list is then compared whole,
    // so a lost, doubled or reordered activation shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations.size() >= 3; }, 5000)) << activations.join(',').toStdString();
    EXPECT_EQ(activations, (QStringList { "Editor", "Terminal", "Editor" }));
}

TEST_F(X11FrontApplicationTest, AnActiveWindowThatVanishedIsNoApplication)
{
    const xcb_window_t gone = wm.window("brief", "Brief");
    wm.activate(gone);
    // Destroying the window does not touch the root's property, which goes on naming a window that
    // no longer exists.
    wm.destroy(gone);
    EXPECT_FALSE(front->frontmost().has_value());
}

// An application installed while the program runs is named by its desktop entry from then on.
TEST_F(X11FrontApplicationTest, ApplicationsInstalledLaterAreKnownByTheirEntry)
{
    // With no entry installed, the class from WM_CLASS serves as the identifier. Once the entry is
    // there, its StartupWMClass matches that class and its file name without the suffix takes
    // over.
    wm.activate(wm.window("newapp", "NewApp"));
    EXPECT_EQ(front->frontmost().value_or(RunningApplication {}).identifier, "NewApp");
    install(QStringLiteral("org.example.NewApp"),
        "[Desktop Entry]\nType=Application\nName=New App\nExec=newapp\nStartupWMClass=NewApp\n");
    // The same window stays active all along, so only the new entry can change the answer. It is
    // asked repeatedly because the entry need not be noticed at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return front->frontmost().value_or(RunningApplication {}).identifier == "org.example.NewApp"; }, 10000));
    EXPECT_EQ(front->frontmost()->name, "New App");
}

} // namespace
