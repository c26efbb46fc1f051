#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11KeyStream.h"
#include "platform/x11/X11SyntheticKeys.h"
#include "support/PrivateXServer.h"
#include "support/TestPrograms.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class KeyX11Test : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(x.isValid());
        auto p = X11KeyPoster::create(ownKeys, x.display());
        ASSERT_TRUE(p.has_value()) << p.error().toStdString();
        poster = std::move(*p);
        auto s = X11KeyStream::create(ownKeys, x.display());
        ASSERT_TRUE(s.has_value()) << s.error().toStdString();
        stream = std::move(*s);
    }
    bool xdotool(const QStringList& args) { return x.run(QStringLiteral("xdotool"), args); }

    PrivateXServer x;
    std::shared_ptr<X11SyntheticKeys> ownKeys = std::make_shared<X11SyntheticKeys>();
    std::unique_ptr<X11KeyPoster> poster;
    std::unique_ptr<X11KeyStream> stream;
};

TEST_F(KeyX11Test, TrustFollowsTheServersExtensions)
{
    X11AccessibilityTrust trust(x.display());
    EXPECT_TRUE(trust.isTrusted());
    EXPECT_TRUE(poster->canPost());
}

TEST_F(KeyX11Test, PostedPasteTypesVInEveryLayoutAndIgnoresHeldModifiers)
{
    ASSERT_TRUE(x.copy(QStringLiteral("hello")));
    auto* edit = x.startLineEdit(lineEditHelperPath());
    ASSERT_TRUE(edit);

    const quint32 usKey = poster->pasteKeyCode();
    EXPECT_EQ(usKey, X11KeyPoster::fallbackPasteKeyCode);
    ASSERT_TRUE(poster->postPaste());
    EXPECT_TRUE(edit->waitForText("hello"));

    // Under Dvorak "v" sits on another key: the posted key still pastes.
    ASSERT_TRUE(x.run(QStringLiteral("setxkbmap"), { QStringLiteral("dvorak") }));
    EXPECT_NE(poster->pasteKeyCode(), usKey);
    ASSERT_TRUE(poster->postPaste());
    EXPECT_TRUE(edit->waitForText("hellohello"));
    ASSERT_TRUE(x.run(QStringLiteral("setxkbmap"), { QStringLiteral("us") }));

    // The user still holds Shift (the hot key's): Ctrl+Shift+V would not paste; ours does.
    ASSERT_TRUE(xdotool({ "keydown", "shift" }));
    ASSERT_TRUE(poster->postPaste());
    EXPECT_TRUE(edit->waitForText("hellohellohello"));
    ASSERT_TRUE(xdotool({ "keyup", "shift" }));

    // Named keys by keysym, with a count.
    ASSERT_TRUE(poster->postKeysym(Keysym::backSpace, {}, 5));
    EXPECT_TRUE(edit->waitForText("hellohello"));
    EXPECT_FALSE(poster->postKeyCode(3, {})); // not a key code
}

// Windows made on the test server by hand: a password prompt, a lock screen, another application.
class Windows {
public:
    explicit Windows(const QByteArray& display)
        : m_conn(xcb_connect(display.constData(), nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root)
    {
    }
    ~Windows() { xcb_disconnect(m_conn); }

    xcb_window_t make(const QByteArray& instance, const QByteArray& klass, bool overrideRedirect = false)
    {
        const xcb_window_t window = xcb_generate_id(m_conn);
        const uint32_t values[] = { overrideRedirect ? 1u : 0u };
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        const QByteArray wmClass = instance + '\0' + klass + '\0';
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            uint32_t(wmClass.size()), wmClass.constData());
        xcb_map_window(m_conn, window);
        roundTrip();
        return window;
    }
    void focus(xcb_window_t window)
    {
        xcb_set_input_focus(m_conn, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        roundTrip();
    }
    void activate(xcb_window_t window)
    {
        auto* r = xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr);
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_root, r->atom, XCB_ATOM_WINDOW, 32, 1, &window);
        std::free(r);
        roundTrip();
    }
    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(m_conn, window);
        roundTrip();
    }

private:
    void roundTrip() { std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }
    xcb_connection_t* m_conn;
    xcb_window_t m_root;
};

// A password prompt or screen lock is told from the focus alone; an ordinary window is not one.
TEST_F(KeyX11Test, PasswordPromptsAreToldFromTheFocus)
{
    auto* edit = x.startLineEdit(lineEditHelperPath());
    ASSERT_TRUE(edit);
    const xcb_window_t editWindow = edit->window.toUInt();
    Windows windows(x.display());
    const xcb_window_t pinentry = windows.make("pinentry-gtk-2", "Pinentry-gtk-2");
    const xcb_window_t askpass = windows.make("gcr-prompter", "Gcr-prompter");
    const xcb_window_t other = windows.make("other", "Other");
    const xcb_window_t lock = windows.make("locker", "Locker", true);
    const xcb_window_t menu = windows.make("menu", "Menu", true);

    struct Case {
        const char* name;
        xcb_window_t active; // 0: no window manager says
        xcb_window_t focus;
        bool held;
    } cases[] = {
        { "typing into an application", 0, editWindow, false },
        { "a pinentry prompt", 0, pinentry, true },
        { "a keyring prompt the window manager made active", askpass, askpass, true },
        { "the active application", editWindow, editWindow, false },
        { "another managed window", editWindow, other, false },
        { "an unmanaged window took the focus from the active one", editWindow, lock, true },
        { "an unmanaged window without a window manager", 0, menu, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        windows.activate(c.active);
        windows.focus(c.focus);
        EXPECT_EQ(poster->secureInputActive(), c.held);
    }

    // A window that vanished while it is looked at is an error caught, not the end of the program.
    windows.activate(pinentry);
    windows.destroy(pinentry);
    windows.focus(editWindow);
    EXPECT_FALSE(poster->secureInputActive());
}

// Asking never takes the keyboard: keys typed meanwhile all arrive.
TEST_F(KeyX11Test, AskingAboutPromptsLosesNoTypedKey)
{
    auto* edit = x.startLineEdit(lineEditHelperPath());
    ASSERT_TRUE(edit);
    const QString typed = QStringLiteral("the quick brown fox jumps over the lazy dog 0123456789");
    QProcess xdotool;
    xdotool.setProcessEnvironment(x.environment());
    xdotool.start(
        QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("8"), typed });
    ASSERT_TRUE(xdotool.waitForStarted(10000));
    int asked = 0;
    while (xdotool.state() != QProcess::NotRunning) {
        EXPECT_FALSE(poster->secureInputActive());
        ++asked;
        QCoreApplication::processEvents();
    }
    EXPECT_GT(asked, 10);
    EXPECT_TRUE(edit->waitForText(typed)) << edit->text.toStdString();
}

TEST_F(KeyX11Test, KeyStreamReportsTheUsersKeysButNotOurOwn)
{
    auto* edit = x.startLineEdit(lineEditHelperPath());
    ASSERT_TRUE(edit);
    QList<KeyEvent> seen;
    QObject receiver;
    QObject::connect(stream.get(), &KeyStream::keyDown, &receiver, [&seen](const KeyEvent& e) { seen.append(e); });
    ASSERT_TRUE(stream->start());

    ASSERT_TRUE(poster->postKeysym(0x61 /* a */, {}));
    ASSERT_TRUE(poster->postPaste());
    ASSERT_TRUE(xdotool({ "key", "ctrl+v" }));
    ASSERT_TRUE(xdotool({ "key", "shift+b" }));
    // Keys arrive in order: once the marker is seen, nothing of ours can still come before it.
    ASSERT_TRUE(xdotool({ "key", "z" }));
    ASSERT_TRUE(QTest::qWaitFor([&seen] { return !seen.isEmpty() && seen.last().text == "z"; }, 15000));
    seen.removeLast();

    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].modifiers, KeyModifiers(KeyModifier::ctrl));
    EXPECT_EQ(seen[0].textIgnoringModifiers, "v");
    EXPECT_EQ(seen[0].keycode, poster->pasteKeyCode());
    EXPECT_EQ(seen[1].text, "B");
    EXPECT_EQ(seen[1].textIgnoringModifiers, "b");
    EXPECT_EQ(seen[1].modifiers, KeyModifiers(KeyModifier::shift));

    // Under Dvorak the stream follows the new keymap.
    ASSERT_TRUE(x.run(QStringLiteral("setxkbmap"), { QStringLiteral("dvorak") }));
    seen.clear();
    ASSERT_TRUE(xdotool({ "key", "--clearmodifiers", "period" }));
    ASSERT_TRUE(QTest::qWaitFor([&seen] { return !seen.isEmpty(); }, 15000));
    EXPECT_EQ(seen[0].text, ".");
    QObject::disconnect(stream.get(), nullptr, &receiver, nullptr);
    ASSERT_TRUE(x.run(QStringLiteral("setxkbmap"), { QStringLiteral("us") }));
}

// Keymap changes made while keys are held or typed (a layout switch, a client typing a character the layout
// lacks by mapping a spare key for a moment, a keymap with no Shift or Control key), each seen by the stream while
// the keys are still down: afterwards, Ctrl+V is Ctrl and "v" alone and a letter comes without modifiers, in the
// new keymap and back in the first. A modifier held across the change is let go with its key.
TEST_F(KeyX11Test, KeymapChangesLeaveNoModifierHeldThatTheUserLetGo)
{
    QList<KeyEvent> seen;
    QObject receiver;
    QObject::connect(stream.get(), &KeyStream::keyDown, &receiver, [&seen](const KeyEvent& e) { seen.append(e); });
    ASSERT_TRUE(stream->start());
    // A step of a change: a command, and the key it types that the stream must have seen before the next step
    // (the stream reads its keys in batches; a step's key makes it read them before the keymap changes again).
    struct Step {
        QStringList command;
        QString seenKey = {};
    };
    const auto runStep = [&](const Step& step) {
        const qsizetype before = seen.size();
        const QStringList& c = step.command;
        const bool ran = c.first() == QLatin1String("xdotool") ? xdotool(c.mid(1)) : x.run(c.first(), c.mid(1));
        if (!ran || step.seenKey.isEmpty())
            return ran;
        return QTest::qWaitFor(
            [&] { return seen.size() > before && seen.last().textIgnoringModifiers == step.seenKey; }, 15000);
    };
    // Ctrl+V and a letter, between two markers.
    const auto typesCleanly = [&]() {
        if (!runStep({ { "xdotool", "key", "q" }, "q" }))
            return false;
        seen.clear();
        if (!runStep({ { "xdotool", "key", "ctrl+v", "x", "z" }, "z" }))
            return false;
        EXPECT_EQ(seen.size(), 3);
        if (seen.size() != 3)
            return false;
        EXPECT_EQ(seen[0].modifiers, KeyModifiers(KeyModifier::ctrl));
        EXPECT_EQ(seen[0].textIgnoringModifiers, QStringLiteral("v"));
        EXPECT_EQ(seen[1].modifiers, KeyModifiers());
        EXPECT_EQ(seen[1].text, QStringLiteral("x"));
        return true;
    };
    const Step usLayout { { "setxkbmap", "-layout", "us" } };
    const struct {
        const char* name;
        QList<Step> change;
        QList<Step> restore;
    } changes[] = {
        { "a layout switch with Shift held",
            { { { "xdotool", "keydown", "shift" } }, { { "xdotool", "key", "a" }, "a" }, { { "setxkbmap", "de" } },
                { { "xdotool", "key", "a" }, "a" }, { { "xdotool", "keyup", "shift" } } },
            { usLayout } },
        { "a layout switch with Ctrl held",
            { { { "xdotool", "keydown", "ctrl" } }, { { "xdotool", "key", "a" }, "a" }, { { "setxkbmap", "fr" } },
                { { "xdotool", "key", "b" }, "b" }, { { "xdotool", "keyup", "ctrl" } } },
            { usLayout } },
        { "characters outside the layout typed with Shift held",
            { { { "xdotool", "keydown", "shift" } }, { { "xdotool", "key", "a" }, "a" },
                { { "xdotool", "type", "€ß" } }, { { "xdotool", "key", "a" }, "a" },
                { { "xdotool", "keyup", "shift" } } },
            {} },
        { "characters outside the layout", { { { "xdotool", "type", "€ßñ" } }, { { "xdotool", "key", "a" }, "a" } },
            {} },
        { "a keymap with no Shift or Control key",
            { { { "setxkbmap", "-layout", "us", "-symbols", "us" } }, { { "xdotool", "key", "a" }, "a" },
                { { "xdotool", "keydown", "shift" } }, { { "xdotool", "key", "ctrl+v" } },
                { { "xdotool", "keyup", "shift" } }, { { "xdotool", "key", "a" }, "a" } },
            { usLayout } },
        { "a layout switch in the middle of Ctrl+V",
            { { { "xdotool", "keydown", "ctrl" } }, { { "xdotool", "key", "v" }, "v" }, { { "setxkbmap", "de" } },
                { { "xdotool", "key", "v" }, "v" }, { { "xdotool", "keyup", "ctrl" } } },
            { usLayout } },
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        for (const Step& step : change.change)
            ASSERT_TRUE(runStep(step)) << step.command.join(QLatin1Char(' ')).toStdString();
        // Without a Control key there is no Ctrl+V to type.
        if (QString::fromLatin1(change.name) != QLatin1String("a keymap with no Shift or Control key")) {
            EXPECT_TRUE(typesCleanly()) << "in the new keymap";
        }
        for (const Step& step : change.restore)
            ASSERT_TRUE(runStep(step)) << step.command.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(typesCleanly()) << "back in the first keymap";
    }
    QObject::disconnect(stream.get(), nullptr, &receiver, nullptr);
}

} // namespace
