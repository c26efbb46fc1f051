/*
 * Sends synthetic key events through XTEST and judges from the focused and active windows whether
 * a password prompt or screen lock has the keyboard. postKeysym() finds the keycode with
 * keycodeFor(), which reads the server's present keymap at each call, and hands it to
 * postKeyCode(), which wraps the strokes in modifier changes. Xlib and xkbcommon share one
 * connection, owned by State. The helpers that query windows run under the error trap of
 * secureInputActive(), as a window may vanish between two requests.
 */
#include "platform/x11/X11KeyPoster.h"

#include "platform/x11/X11ErrorTrap.h"
#include "platform/x11/X11SyntheticKeys.h"

#include <QList>
#include <QLoggingCategory>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace velmo {

Q_LOGGING_CATEGORY(lcKeyPoster, "app.velmo.platform.keys")

namespace {
    // Window classes (either part of WM_CLASS, compared without case) of the password prompts and screen
    // locks that take the keyboard. A class beginning with "pinentry" counts too.
    const char* const kPromptClasses[] = { "gcr-prompter", "ssh-askpass", "x11-ssh-askpass", "gnome-ssh-askpass",
        "ksshaskpass", "lxqt-openssh-askpass", "polkit-gnome-authentication-agent-1",
        "polkit-kde-authentication-agent-1", "polkit-mate-authentication-agent-1", "lxpolkit", "lxqt-policykit-agent",
        "xfce-polkit", "kwalletd5", "kwalletd6", "xscreensaver", "i3lock", "xsecurelock", "slock", "xlock" };

    bool isPasswordPrompt(Display* dpy, Window window)
    {
        XClassHint hint {};
        if (!XGetClassHint(dpy, window, &hint))
            return false;
        bool prompt = false;
        for (const char* part : { hint.res_name, hint.res_class }) {
            // Names are put in lower case before they are compared, so the entries of
            // kPromptClasses must be lower case too: XScreenSaver matches its entry, and
            // Pinentry-gtk matches by its beginning.
            const QByteArray name = QByteArray(part ? part : "").toLower();
            prompt = prompt || name.startsWith("pinentry");
            for (const char* known : kPromptClasses)
                prompt = prompt || name == known;
        }
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
        return prompt;
    }

    Window activeWindow(Display* dpy)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window active = None;
        // The length 1 asks for one 32-bit item, which Xlib hands over as an unsigned long
        // whatever the size of a long. A missing property or another format leaves None.
        if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                XA_WINDOW, &type, &format, &count, &after, &data)
                == Success
            && data && format == 32 && count == 1)
            active = Window(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return active;
    }

    // The windows from `window` up to (not including) the root; empty when one of them went meanwhile.
    QList<Window> ancestry(Display* dpy, Window window)
    {
        QList<Window> chain;
        for (int depth = 0; window != None && depth < 64; ++depth) {
            chain.append(window);
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(dpy, window, &root, &parent, &children, &count))
                return {};
            if (children)
                XFree(children);
            // The root itself stays out. For window 7 inside 5 inside 3, a child of the root, the
            // chain is 7, 5, 3, so its last entry is the top-level window.
            if (parent == root)
                break;
            window = parent;
        }
        return chain;
    }
} // namespace

struct X11KeyPoster::State {
    Display* display = nullptr;
    xkb_context* context = nullptr;
    int32_t device = -1;
    bool xtest = false;
    std::shared_ptr<X11SyntheticKeys> ownKeys;

    ~State()
    {
        if (context)
            xkb_context_unref(context);
        if (display)
            XCloseDisplay(display);
    }
};

tl::expected<std::unique_ptr<X11KeyPoster>, QString> X11KeyPoster::create(
    std::shared_ptr<X11SyntheticKeys> ownKeys, const QByteArray& display)
{
    auto state = std::make_unique<State>();
    state->ownKeys = std::move(ownKeys);
    state->display = XOpenDisplay(display.isEmpty() ? nullptr : display.constData());
    if (!state->display)
        return tl::unexpected(QStringLiteral("Cannot connect to the X server."));
    int event = 0, error = 0, major = 0, minor = 0;
    // A server without XTEST is no failure here: canPost() and postKeyCode() then say false, while
    // the check for password prompts still works.
    state->xtest = XTestQueryExtension(state->display, &event, &error, &major, &minor);
    // This is the connection inside the Display, so it goes with XCloseDisplay() and must not be
    // disconnected on its own.
    xcb_connection_t* conn = XGetXCBConnection(state->display);
    if (!xkb_x11_setup_xkb_extension(conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return tl::unexpected(QStringLiteral("The X server lacks the keyboard extension."));
    state->device = xkb_x11_get_core_keyboard_device_id(conn);
    state->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (state->device < 0 || !state->context)
        return tl::unexpected(QStringLiteral("The keyboard cannot be read."));
    return std::unique_ptr<X11KeyPoster>(new X11KeyPoster(std::move(state)));
}

X11KeyPoster::X11KeyPoster(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

X11KeyPoster::~X11KeyPoster() = default;

bool X11KeyPoster::canPost() { return m_state->xtest; }

quint32 X11KeyPoster::keycodeFor(quint32 keysym)
{
    xcb_connection_t* conn = XGetXCBConnection(m_state->display);
    xkb_keymap* keymap
        = xkb_x11_keymap_new_from_device(m_state->context, conn, m_state->device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return 0;
    xkb_state* state = xkb_x11_state_new_from_device(keymap, conn, m_state->device);
    const xkb_layout_index_t current = state ? xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE) : 0;
    const xkb_keysym_t wanted = xkb_keysym_to_lower(keysym);
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap);
    quint32 found = 0;
    // The current layout first, then the others (a layout without the key still pastes with another's).
    for (xkb_layout_index_t pass = 0; pass < layouts && found == 0; ++pass) {
        // With three layouts and the third in use (current = 2), the order is 2, 0, 1. Without any
        // layout the loop does not run, so the remainder never divides by zero.
        const xkb_layout_index_t layout = (current + pass) % layouts;
        for (xkb_keycode_t kc = xkb_keymap_min_keycode(keymap); kc <= xkb_keymap_max_keycode(keymap); ++kc) {
            const xkb_keysym_t* syms = nullptr;
            // Level 0 is the key without Shift: a symbol that needs Shift in a layout, such as the
            // exclamation mark on a US keyboard, is not found there.
            const int n = xkb_keymap_key_get_syms_by_level(keymap, kc, layout, 0, &syms);
            if (n == 1 && xkb_keysym_to_lower(syms[0]) == wanted) {
                found = kc;
                break;
            }
        }
    }
    if (state)
        xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    return found;
}

quint32 X11KeyPoster::pasteKeyCode()
{
    const quint32 kc = keycodeFor(XK_v);
    return kc != 0 ? kc : fallbackPasteKeyCode;
}

bool X11KeyPoster::postKeysym(quint32 keysym, KeyModifiers modifiers, int count)
{
    const quint32 kc = keycodeFor(keysym);
    return kc != 0 && postKeyCode(kc, modifiers, count);
}

bool X11KeyPoster::postKeyCode(quint32 keycode, KeyModifiers modifiers, int count)
{
    Display* dpy = m_state->display;
    if (!m_state->xtest || keycode < 8 || keycode > 255 || count < 1)
        return false;

    // Modifier keys the user still holds (the hot key's Shift, an Alt): released first, pressed again after.
    QList<quint32> held;
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    if (XModifierKeymap* map = XGetModifierMapping(dpy)) {
        for (int i = 0; i < 8 * map->max_keypermod; ++i) {
            const quint32 kc = map->modifiermap[i];
            // XQueryKeymap() gives one bit per keycode: keycode 50 is byte 6, bit 2. A key can
            // serve several modifiers, and contains() keeps it from being released twice.
            if (kc != 0 && (keys[kc / 8] & (1 << (kc % 8))) && !held.contains(kc))
                held.append(kc);
        }
        XFreeModifiermap(map);
    }
    QList<quint32> wanted;
    const std::pair<KeyModifier, KeySym> modifierKeys[] = {
        { KeyModifier::ctrl, XK_Control_L },
        { KeyModifier::shift, XK_Shift_L },
        { KeyModifier::alt, XK_Alt_L },
        { KeyModifier::super, XK_Super_L },
    };
    for (const auto& [modifier, sym] : modifierKeys) {
        if (modifiers & modifier) {
            const KeyCode kc = XKeysymToKeycode(dpy, sym);
            // Comes before any event is sent, so giving up here leaves no key pressed.
            if (kc == 0)
                return false;
            wanted.append(kc);
        }
    }

    X11ErrorTrap trap(dpy, "posting synthetic keys");
    bool ok = true;
    auto fake = [&](quint32 kc, bool down) {
        // Told ahead of the event, so that whoever shares ownKeys can know of the key before the
        // server delivers it.
        if (m_state->ownKeys)
            m_state->ownKeys->posted(kc, down);
        // The call stands to the left of && ok, so that events still go out after a failure;
        // otherwise a key already pressed could lack its release.
        ok = XTestFakeKeyEvent(dpy, kc, down ? True : False, CurrentTime) != 0 && ok;
    };
    // With Shift (50) held and Ctrl (37) plus key 55 asked for once, the events are 50 up, 37
    // down, 55 down, 55 up, 37 up, 50 down.
    for (quint32 kc : held)
        fake(kc, false);
    for (quint32 kc : wanted)
        fake(kc, true);
    for (int i = 0; i < count; ++i) {
        fake(keycode, true);
        fake(keycode, false);
    }
    for (auto it = wanted.crbegin(); it != wanted.crend(); ++it)
        fake(*it, false);
    for (quint32 kc : held)
        fake(kc, true);
    // sync() stands first so that it runs even when ok is already false: it waits until the server
    // has handled the events, and counts the error as asked for, so the trap does not log it
    // besides the warning below.
    ok = trap.sync() == 0 && ok;
    if (!ok)
        qCWarning(lcKeyPoster, "synthetic key events were refused");
    return ok;
}

bool X11KeyPoster::secureInputActive()
{
    // Told without touching the keyboard: a test that grabs it, however briefly, takes the keys the user types
    // meanwhile. What holds the keyboard shows in the focus: a known password prompt or screen lock, or a
    // window no window manager placed (override-redirect) that took the focus away from the active window.
    Display* dpy = m_state->display;
    X11ErrorTrap trap(dpy, "looking for a password prompt");
    trap.passOverGoneWindows();
    Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    // PointerRoot means that keys go to whatever window is under the pointer, so neither value
    // names a window to look up.
    if (focus == None || focus == PointerRoot)
        return false;
    const QList<Window> focusChain = ancestry(dpy, focus);
    for (Window window : focusChain)
        if (isPasswordPrompt(dpy, window))
            return true;
    const Window active = activeWindow(dpy);
    if (active == None || focusChain.isEmpty())
        return false;
    if (isPasswordPrompt(dpy, active))
        return true;
    // The focus inside the active window, or on the frame around it, is the usual case.
    const QList<Window> activeChain = ancestry(dpy, active);
    // With active window 5 in frame 3, a focus on 7 within 5 gives the chain 7, 5, 3, which holds
    // 5; a focus on the frame gives 3 alone, which is in the active chain 5, 3.
    if (focusChain.contains(active) || activeChain.contains(focusChain.last()))
        return false;
    XWindowAttributes attributes {};
    // Asked of the top-level window, since the window manager places children of the root, not the
    // windows inside them.
    const bool overrideRedirect
        = XGetWindowAttributes(dpy, focusChain.last(), &attributes) && attributes.override_redirect;
    // An error met during the search, such as a window that went meanwhile, makes the answer
    // false, as the chains compared above may then be incomplete.
    return overrideRedirect && trap.sync() == 0;
}

} // namespace velmo
