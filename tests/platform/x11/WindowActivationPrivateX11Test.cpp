// Handing the focus to another window through the window manager: openbox, a real EWMH window manager,
// on an X server of the test's own, with windows of a foreign client; and the same requests where no
// window manager answers them.
#include "platform/x11/X11FrontApplication.h"
#include "support/PrivateXServer.h"
#include "support/RequiredTool.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// A foreign client with plain top-level windows.
class Client {
public:
    explicit Client(const QByteArray& display)
        : m_conn(xcb_connect(display.constData(), nullptr))
        , m_screen(xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data)
    {
    }
    ~Client() { xcb_disconnect(m_conn); }

    xcb_window_t map(const QByteArray& name)
    {
        const xcb_window_t window = xcb_generate_id(m_conn);
        const uint32_t values[] = { m_screen->white_pixel };
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, window, m_screen->root, 40, 40, 200, 120, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const QByteArray wmClass = name + '\0' + name + '\0';
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            uint32_t(wmClass.size()), wmClass.constData());
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
            uint32_t(name.size()), name.constData());
        xcb_map_window(m_conn, window);
        xcb_flush(m_conn);
        return window;
    }
    // True once a window manager announced itself (EWMH's supporting window on the root).
    bool managed() { return hasProperty(m_screen->root, "_NET_SUPPORTING_WM_CHECK"); }
    // True once the window manager took the window on (ICCCM's WM_STATE is its mark).
    bool managed(xcb_window_t window) { return hasProperty(window, "WM_STATE"); }
    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(m_conn, window);
        std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    }

private:
    bool hasProperty(xcb_window_t window, const QByteArray& name)
    {
        auto* atom = xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, uint16_t(name.size()), name.constData()), nullptr);
        if (!atom)
            return false;
        auto* reply = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
        const bool set = reply && xcb_get_property_value_length(reply) > 0;
        std::free(reply);
        std::free(atom);
        return set;
    }

    xcb_connection_t* m_conn;
    xcb_screen_t* m_screen;
};

class WindowActivation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.isValid());
        auto created = X11FrontApplication::create(m_server.display());
        ASSERT_TRUE(created.has_value());
        m_front = std::move(*created);
        m_client = std::make_unique<Client>(m_server.display());
    }
    void TearDown() override
    {
        if (m_wm.state() != QProcess::NotRunning) {
            m_wm.terminate();
            m_wm.waitForFinished(5000);
        }
    }

    bool startWindowManager()
    {
        m_wm.setProcessEnvironment(m_server.environment());
        m_wm.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        if (!m_wm.waitForStarted(10000) || !QTest::qWaitFor([this] { return m_client->managed(); }, 10000))
            return false;
        // It announces itself a moment before it takes over mapping: windows mapped in between stay unmanaged. A
        // probe window is mapped (again, if it stayed unmanaged) until the window manager takes one on.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const xcb_window_t probe = m_client->map("probe");
            const bool managed = QTest::qWaitFor([&] { return m_client->managed(probe); }, 1000);
            m_client->destroy(probe);
            if (managed)
                return true;
        }
        return false;
    }

    // The active window as xdotool, another client, reads it; 0 when it cannot tell.
    quint64 activeByXdotool()
    {
        QProcess p;
        p.setProcessEnvironment(m_server.environment());
        p.start(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") });
        if (!p.waitForFinished(10000) || p.exitCode() != 0)
            return 0;
        return p.readAllStandardOutput().trimmed().toULongLong();
    }
    bool waitActive(xcb_window_t window)
    {
        return QTest::qWaitFor([&] { return activeByXdotool() == window; }, 10000);
    }

    PrivateXServer m_server;
    QProcess m_wm;
    std::unique_ptr<X11FrontApplication> m_front;
    std::unique_ptr<Client> m_client;
};

TEST_F(WindowActivation, TheWindowManagerHandsTheFocusOver)
{
    VELMO_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(), "openbox");
    ASSERT_TRUE(startWindowManager());
    const xcb_window_t editor = m_client->map("editor");
    const xcb_window_t terminal = m_client->map("terminal");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_client->managed(editor) && m_client->managed(terminal); }, 10000));

    for (const xcb_window_t window : { editor, terminal, editor }) {
        EXPECT_TRUE(m_front->activate(window));
        EXPECT_TRUE(waitActive(window));
        EXPECT_EQ(m_front->activeWindow(), window);
    }

    // A window that went meanwhile is ignored; the request after it still works.
    m_client->destroy(terminal);
    EXPECT_TRUE(m_front->activate(terminal));
    EXPECT_EQ(activeByXdotool(), editor);
    const xcb_window_t brief = m_client->map("brief");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_client->managed(brief); }, 10000));
    EXPECT_TRUE(m_front->activate(brief));
    EXPECT_TRUE(waitActive(brief));
}

// Without a window manager nobody grants the request: it is sent, nothing changes and nothing waits.
TEST_F(WindowActivation, NobodyGrantsTheRequest)
{
    const xcb_window_t editor = m_client->map("editor");
    EXPECT_EQ(m_front->activeWindow(), 0u);
    EXPECT_TRUE(m_front->activate(editor));
    EXPECT_EQ(activeByXdotool(), 0u);
    EXPECT_FALSE(m_front->activate(0));
    EXPECT_EQ(m_front->activeWindow(), 0u);
    EXPECT_FALSE(m_front->frontmost().has_value());
}

} // namespace
