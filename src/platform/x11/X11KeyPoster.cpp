#include "platform/x11/X11KeyPoster.h"

#include "platform/x11/X11SyntheticKeys.h"

#include <QList>
#include <QLoggingCategory>

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace velmo {

Q_LOGGING_CATEGORY(lcKeyPoster, "app.velmo.platform.keys")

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
    state->xtest = XTestQueryExtension(state->display, &event, &error, &major, &minor);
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
        const xkb_layout_index_t layout = (current + pass) % layouts;
        for (xkb_keycode_t kc = xkb_keymap_min_keycode(keymap); kc <= xkb_keymap_max_keycode(keymap); ++kc) {
            const xkb_keysym_t* syms = nullptr;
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
            if (kc == 0)
                return false;
            wanted.append(kc);
        }
    }

    bool ok = true;
    auto fake = [&](quint32 kc, bool down) {
        if (m_state->ownKeys)
            m_state->ownKeys->posted(kc, down);
        ok = XTestFakeKeyEvent(dpy, kc, down ? True : False, CurrentTime) != 0 && ok;
    };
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
    XSync(dpy, False);
    if (!ok)
        qCWarning(lcKeyPoster, "synthetic key events were refused");
    return ok;
}

bool X11KeyPoster::secureInputActive()
{
    // A password prompt holds the whole keyboard; posted keys would go to it, not to the front application.
    Display* dpy = m_state->display;
    const int status = XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) {
        XUngrabKeyboard(dpy, CurrentTime);
        XSync(dpy, False);
        return false;
    }
    return status == AlreadyGrabbed || status == GrabFrozen;
}

} // namespace velmo
