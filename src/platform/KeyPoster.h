#pragma once

#include "platform/KeyStream.h"

namespace velmo {

// Posts synthetic key strokes into the session, as if typed, to whatever window has the keyboard focus.
// Modifier keys the user still holds are released before a stroke and pressed again after it, so a stroke
// carries exactly the modifiers asked for. GUI thread; never waits on another client.
class KeyPoster {
public:
    virtual ~KeyPoster() = default;

    // True when synthetic keys can be posted at all.
    virtual bool canPost() = 0;
    // The key code of the key that types "v" in the current keyboard layout (with Ctrl held); a fixed
    // fallback when no key does. Worked out anew on every call, so a layout switch counts at once.
    virtual quint32 pasteKeyCode() = 0;
    // Presses and releases the key `keycode` `count` times with exactly `modifiers` held. False when the
    // strokes could not be made or posted (then none or not all of them reached the session).
    virtual bool postKeyCode(quint32 keycode, KeyModifiers modifiers, int count = 1) = 0;
    // The same for the key that gives `keysym` in the current layout; false also when no key gives it.
    virtual bool postKeysym(quint32 keysym, KeyModifiers modifiers, int count = 1) = 0;
    // Ctrl + pasteKeyCode().
    bool postPaste() { return postKeyCode(pasteKeyCode(), KeyModifier::ctrl); }
    // True while another client holds the whole keyboard (a password prompt), so that posted keys would not
    // reach the front application.
    virtual bool secureInputActive() = 0;
};

} // namespace velmo
