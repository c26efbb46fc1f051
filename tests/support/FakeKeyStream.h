#pragma once

#include "platform/KeyStream.h"

namespace velmo::test {

// A key stream driven by the test: type() and pressPointer() deliver at once to every receiver. With
// `available` false, start() fails (as when the server lacks the extension) and nothing is delivered.
class FakeKeyStream : public KeyStream {
    Q_OBJECT
public:
    bool start() override { return available; }

    // Delivers one key press.
    void type(const KeyEvent& event);
    // A key that types `text` (lower-case letters, digits, punctuation) with its keysym and key code
    // derived from it, or a named key by keysym; `keycode` 0 picks one.
    static KeyEvent key(const QString& text, KeyModifiers modifiers = {}, quint32 keycode = 0);
    static KeyEvent namedKey(quint32 keysym, KeyModifiers modifiers = {}, quint32 keycode = 0);
    void pressPointer();

    int keyObserverCount() const { return receivers(SIGNAL(keyDown(velmo::KeyEvent))); }
    int pointerObserverCount() const { return receivers(SIGNAL(pointerDown())); }

    bool available = true;
};

} // namespace velmo::test
