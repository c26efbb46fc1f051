/*
 * Grabs key combinations on the root window and turns the resulting KeyPress events into
 * pressed(id). registerHotKey() maps the keysym to a keycode and grabs it once per lock variant;
 * m_grabs keeps what is held, and readEvents() finds the ID by keycode and modifiers with the lock
 * bits removed. Waiting for the server can pull key events into Xlib's queue, so registering and
 * unregistering post a drain after they wait. m_heldKeycode lasts from one pass to the next, so
 * that a key held across passes counts once.
 */
#include "platform/x11/X11HotKeyService.h"

#include "platform/x11/X11ErrorTrap.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcHotKey, "app.velmo.platform.hotkey")

    constexpr unsigned int kModifierMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
} // namespace

struct X11HotKeyService::State {
    Display* display = nullptr;
    Window root = 0;

    ~State()
    {
        if (display)
            XCloseDisplay(display);
    }

    // The modifier bit of Num Lock in the current modifier map; 0 when no modifier holds it.
    unsigned int numLockMask() const
    {
        unsigned int mask = 0;
        // Keycode 0 means that no key bears Num Lock. The map fills its unused places with 0 too,
        // so the loop must not run then, or each empty place would match.
        const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
        if (XModifierKeymap* map = XGetModifierMapping(display)) {
            for (int mod = 0; mod < 8 && numLock != 0; ++mod) {
                for (int k = 0; k < map->max_keypermod; ++k) {
                    // The map is eight rows of max_keypermod keycodes, one row for each modifier.
                    // With four per row, index 17 lies in row 4, which gives 1 << 4 = 16, the Mod2
                    // bit.
                    if (map->modifiermap[mod * map->max_keypermod + k] == numLock)
                        mask |= 1u << mod;
                }
            }
            XFreeModifiermap(map);
        }
        return mask;
    }

    QList<unsigned int> lockVariants() const
    {
        const unsigned int numLock = numLockMask();
        // X matches a passive grab on the exact modifier state, so each combination of locks needs
        // a grab of its own. With Num Lock on bit 16 the variants are 0, 2, 16 and 18, and Ctrl
        // (4) is grabbed as 4, 6, 20 and 22.
        QList<unsigned int> variants { 0, LockMask };
        if (numLock != 0 && numLock != LockMask)
            variants << numLock << (numLock | LockMask);
        return variants;
    }
};

tl::expected<std::unique_ptr<X11HotKeyService>, QString> X11HotKeyService::create(const QByteArray& display)
{
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(display.isEmpty() ? nullptr : display.constData());
    if (!state->display)
        return tl::unexpected(QStringLiteral("Cannot connect to the X server."));
    state->root = DefaultRootWindow(state->display);
    // Held keys repeat as presses alone, without the release that would make each one look new.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(state->display, True, &supported);
    return std::unique_ptr<X11HotKeyService>(new X11HotKeyService(std::move(state)));
}

X11HotKeyService::X11HotKeyService(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
    m_notifier = new QSocketNotifier(ConnectionNumber(m_state->display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11HotKeyService::readEvents);
}

X11HotKeyService::~X11HotKeyService()
{
    const auto grabs = m_grabs;
    for (const Grab& grab : grabs)
        ungrab(grab);
    XSync(m_state->display, False);
}

HotKeyService::Result X11HotKeyService::registerHotKey(quint32 id, quint32 keysym, KeyModifiers modifiers)
{
    // An ID in use is not replaced: the caller has to unregister it first.
    if (m_grabs.contains(id))
        return Result::unavailable;
    Display* dpy = m_state->display;
    const KeyCode keycode = XKeysymToKeycode(dpy, KeySym(keysym));
    if (keycode == 0)
        return Result::noSuchKey;
    unsigned int mods = 0;
    if (modifiers & KeyModifier::shift)
        mods |= ShiftMask;
    if (modifiers & KeyModifier::ctrl)
        mods |= ControlMask;
    if (modifiers & KeyModifier::alt)
        mods |= Mod1Mask;
    if (modifiers & KeyModifier::super)
        mods |= Mod4Mask;

    const Grab grab { keycode, mods };
    int error = 0;
    {
        X11ErrorTrap trap(dpy, "grabbing a hot key");
        for (const unsigned int variant : m_state->lockVariants())
            XGrabKey(dpy, keycode, mods | variant, m_state->root, False, GrabModeAsync, GrabModeAsync);
        // XGrabKey() does not wait for the server's decision: a refusal is known only once the
        // server has answered, so the trap must still be alive here.
        error = trap.sync();
    }
    drainSoon();
    if (error != 0) {
        // Some variants may have been granted before the refusal: none of them is kept.
        ungrab(grab);
        XSync(dpy, False);
        qCDebug(lcHotKey) << "hot key refused with X error" << error;
        return error == BadAccess ? Result::taken : Result::unavailable;
    }
    m_grabs.insert(id, grab);
    return Result::registered;
}

void X11HotKeyService::unregisterHotKey(quint32 id)
{
    const auto it = m_grabs.constFind(id);
    if (it == m_grabs.constEnd())
        return;
    const Grab grab = *it;
    // Removed first, so that the search below does not find the entry itself.
    m_grabs.erase(it);
    // Another registration may hold the same combination (an id replaced by one of the same keys).
    for (const Grab& other : std::as_const(m_grabs)) {
        if (other.keycode == grab.keycode && other.modifiers == grab.modifiers)
            return;
    }
    ungrab(grab);
    XSync(m_state->display, False);
    drainSoon();
}

void X11HotKeyService::ungrab(const Grab& grab)
{
    X11ErrorTrap trap(m_state->display, "releasing a hot key");
    for (const unsigned int variant : m_state->lockVariants())
        XUngrabKey(m_state->display, grab.keycode, grab.modifiers | variant, m_state->root);
}

void X11HotKeyService::drainSoon()
{
    // Waiting for the server reads the connection: events that came meanwhile sit in Xlib's queue, where the
    // socket notifier never sees them.
    if (m_drainPosted)
        return;
    m_drainPosted = true;
    QMetaObject::invokeMethod(this, &X11HotKeyService::readEvents, Qt::QueuedConnection);
}

void X11HotKeyService::readEvents()
{
    m_drainPosted = false;
    Display* dpy = m_state->display;
    QList<quint32> presses;
    while (XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type == KeyRelease) {
            // Only the release of the key itself ends the hold: letting go of its modifier first
            // does not turn the next repeat into a press.
            if (event.xkey.keycode == m_heldKeycode)
                m_heldKeycode = 0;
            continue;
        }
        if (event.type == MappingNotify) {
            // Brings Xlib's cached mapping up to date, so that a later XKeysymToKeycode() answers
            // for the new layout.
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        if (event.type != KeyPress)
            continue;
        if (event.xkey.keycode == m_heldKeycode)
            continue; // a repeat of the key being held
        // The state carries lock and mouse button bits as well. Ctrl with Num Lock on arrives as 4
        // + 16 = 20 and is cut to 4, which equals the stored modifiers.
        const unsigned int mods = event.xkey.state & kModifierMask;
        for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
            if (it->keycode == event.xkey.keycode && it->modifiers == mods) {
                m_heldKeycode = event.xkey.keycode;
                presses << it.key();
                // When two IDs hold the same combination, only the lower one is reported, as the
                // map is walked in ID order.
                break;
            }
        }
    }
    // Emitted after the loop, because a slot may register or unregister a hot key and so change
    // m_grabs, which the loop above walks.
    for (const quint32 id : presses)
        Q_EMIT pressed(id);
}

} // namespace velmo
