// The front application and the key stream, fake and real, against one table of behaviour: what their
// signals carry, and that receivers gone or disconnected during delivery are not called.
#include "platform/x11/X11FrontApplication.h"
#include "platform/x11/X11KeyStream.h"
#include "platform/x11/X11SyntheticKeys.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeKeyStream.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// The parameter of both fixtures below: each test body runs once for each value, so the fake is
// held to the same behaviour as the real source.
enum class EventSourceKind { fake, x11 };
// Becomes the last part of the test's name, as in
// FrontApplications/FrontApplicationContract.AReceiverGoneOrDisconnectedIsNotCalled/Fake. Only
// letters, digits and underscores may be used here.
std::string eventSourceName(const ::testing::TestParamInfo<EventSourceKind>& info)
{
    return info.param == EventSourceKind::fake ? "Fake" : "X11";
}

// Stands in for the window manager: windows with WM_CLASS and _NET_WM_PID, made the active window in turn.
class ContractWindowManager {
public:
    // The root window is read through m_conn, so m_conn must stay declared before m_root. The null
    // display name means the one in DISPLAY.
    ContractWindowManager()
        : m_conn(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root)
    {
    }
    // Closing the connection also makes the server destroy the windows made on it, so activate()
    // leaves them standing until then.
    ~ContractWindowManager() { xcb_disconnect(m_conn); }

    // Makes a new window at each call, even for a class used before. Class and pid are set before
    // the root's _NET_ACTIVE_WINDOW, so that a client woken by that change finds them already on
    // the window.
    void activate(const QByteArray& klass)
    {
        const xcb_window_t window = xcb_generate_id(m_conn);
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        // WM_CLASS holds two strings, instance then class, each ended by a zero byte:
        // "FirstEditor" gives "firsteditor", 0, "FirstEditor", 0, which is 24 bytes. The differing
        // case shows which of the two a reader took.
        const QByteArray wmClass = klass.toLower() + '\0' + klass + '\0';
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            uint32_t(wmClass.size()), wmClass.constData());
        // The test's own pid belongs to a process that surely runs for as long as the test does.
        const uint32_t pid = uint32_t(::getpid());
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(
            m_conn, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
        // The reply comes after the server has handled all earlier requests, so the properties are
        // in place on return. Other clients may still have the change notice ahead of them, which
        // is why the tests wait.
        std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); // a round trip
    }

private:
    xcb_atom_t atom(const char* name)
    {
        // The 0 asks the server to create the atom if it does not exist yet. The reply belongs to
        // the caller, and a missing one gives atom 0.
        auto* r = xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    xcb_connection_t* m_conn;
    xcb_window_t m_root;
};

// Front application ---------------------------------------------------------------------------------------------

class FrontApplicationContract : public ::testing::TestWithParam<EventSourceKind> {
protected:
    FrontApplicationContract()
    {
        // A failed create() leaves m_front null, since a constructor cannot use ASSERT; each test
        // therefore checks the pointer first.
        if (GetParam() == EventSourceKind::fake) {
            m_front = std::make_unique<FakeFrontApplication>();
        } else {
            auto created = X11FrontApplication::create();
            EXPECT_TRUE(created.has_value());
            if (created)
                m_front = std::move(*created);
        }
    }
    // Brings an application with this window class to the front.
    void activate(const QByteArray& klass)
    {
        // The fake gets the same class name and pid that the X11 branch puts on a window, so one
        // set of expectations fits both.
        if (auto* fake = qobject_cast<FakeFrontApplication*>(m_front.get()))
            fake->activate({ QString::fromLatin1(klass), QString::fromLatin1(klass), ::getpid() });
        else
            m_wm.activate(klass);
    }

    // Built for the fake runs too, so they also open an X connection. Being declared first, it
    // outlives m_front.
    ContractWindowManager m_wm;
    std::unique_ptr<FrontApplication> m_front;
};

TEST_P(FrontApplicationContract, FrontmostRightAfterAnActivationSeesIt)
{
    ASSERT_TRUE(m_front);
    QStringList announced;
    QStringList frontWhenAnnounced;
    // Declared after the lists its slot writes to, so it is destroyed, and disconnected, before
    // they are.
    QObject receiver;
    QObject::connect(
        m_front.get(), &FrontApplication::didActivateApplication, &receiver, [&](const RunningApplication& app) {
            announced << app.identifier;
            // Asked from inside the slot: the source must have updated its own state before it
            // emits.
            const auto front = m_front->frontmost();
            frontWhenAnnounced << (front ? front->identifier : QString());
        });
    // The return to "FirstEditor" checks that a class seen before is announced again. Neighbouring
    // names differ, so the last entry of one round cannot satisfy the wait of the next.
    for (const char* klass : { "FirstEditor", "SecondViewer", "FirstEditor" }) {
        SCOPED_TRACE(klass);
        activate(klass);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !announced.isEmpty() && announced.last() == klass; }, 10000));
        EXPECT_EQ(frontWhenAnnounced.last(), klass);
        const auto front = m_front->frontmost();
        ASSERT_TRUE(front);
        EXPECT_EQ(front->identifier, klass);
        EXPECT_EQ(front->pid, ::getpid());
        // Only the X11 source is held to isRunning(); for the fake either answer passes.
        EXPECT_TRUE(m_front->isRunning(*front) || GetParam() == EventSourceKind::fake);
    }
    EXPECT_EQ(frontWhenAnnounced, announced);
}

TEST_P(FrontApplicationContract, AReceiverGoneOrDisconnectedIsNotCalled)
{
    ASSERT_TRUE(m_front);
    int gone = 0, once = 0, marker = 0;
    {
        QObject receiver;
        QObject::connect(m_front.get(), &FrontApplication::didActivateApplication, &receiver, [&] { ++gone; });
    }
    QObject receiver;
    // Declared apart from the connect call because the slot captures it by reference and reads it
    // only when it runs, after the assignment.
    QMetaObject::Connection self;
    self = QObject::connect(m_front.get(), &FrontApplication::didActivateApplication, &receiver, [&] {
        ++once;
        QObject::disconnect(self);
    });
    // Connected last, and Qt calls slots in the order of connection, so once marker has counted an
    // activation the other slots have had their turn.
    QObject::connect(m_front.get(), &FrontApplication::didActivateApplication, &receiver, [&] { ++marker; });
    activate("ThirdTool");
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker == 1; }, 10000));
    // The second activation is what would show a slot that is still connected: marker goes to 2
    // while once must stay at 1.
    activate("FourthTool");
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker == 2; }, 10000));
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(once, 1);
}

INSTANTIATE_TEST_SUITE_P(FrontApplications, FrontApplicationContract,
    ::testing::Values(EventSourceKind::fake, EventSourceKind::x11), eventSourceName);

// Key stream ----------------------------------------------------------------------------------------------------

class KeyStreamContract : public ::testing::TestWithParam<EventSourceKind> {
protected:
    KeyStreamContract()
    {
        if (GetParam() == EventSourceKind::fake) {
            m_keys = std::make_unique<FakeKeyStream>();
        } else {
            auto created = X11KeyStream::create(std::make_shared<X11SyntheticKeys>());
            EXPECT_TRUE(created.has_value());
            if (created)
                m_keys = std::move(*created);
        }
    }
    // A key typed by another client (xdotool), or told to the fake.
    void type(const QString& letter)
    {
        if (auto* fake = qobject_cast<FakeKeyStream*>(m_keys.get())) {
            fake->type(FakeKeyStream::key(letter));
            return;
        }
        // Waiting for each xdotool process to end before the next starts keeps the letters in
        // order. A failed ASSERT leaves only this helper, and the test then fails at its own wait.
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), { QStringLiteral("key"), letter });
        ASSERT_TRUE(xdotool.waitForFinished(10000));
    }

    std::unique_ptr<KeyStream> m_keys;
};

TEST_P(KeyStreamContract, KeysArriveInOrderAndOnlyToReceiversStillThere)
{
    ASSERT_TRUE(m_keys);
    QString typed;
    int gone = 0;
    int once = 0;
    {
        QObject receiver;
        QObject::connect(m_keys.get(), &KeyStream::keyDown, &receiver, [&] { ++gone; });
    }
    QObject receiver;
    QMetaObject::Connection self;
    self = QObject::connect(m_keys.get(), &KeyStream::keyDown, &receiver, [&] {
        ++once;
        QObject::disconnect(self);
    });
    QObject::connect(m_keys.get(), &KeyStream::keyDown, &receiver, [&](const KeyEvent& e) { typed += e.text; });
    // Started after the slots are connected, so that no key can arrive unheard.
    ASSERT_TRUE(m_keys->start());
    for (const char* letter : { "a", "b", "c" })
        type(QString::fromLatin1(letter));
    // Waits for at least three characters, so that a doubled key shows up in the comparison below
    // instead of as a timeout. The slot that collects text is connected last, so the counts are
    // settled by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed.size() >= 3; }, 10000)) << typed.toStdString();
    EXPECT_EQ(typed, "abc");
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(once, 1);
}

INSTANTIATE_TEST_SUITE_P(
    KeyStreams, KeyStreamContract, ::testing::Values(EventSourceKind::fake, EventSourceKind::x11), eventSourceName);

} // namespace
