#pragma once

#include "platform/KeyStream.h"

#include <QMap>

namespace velmo::test {

// A key stream driven by the test: type() and pressPointer() deliver at once to every observer. With
// `available` false, no observer can be added (as when the server lacks the extension).
class FakeKeyStream : public KeyStream {
public:
    int addKeyObserver(KeyHandler handler) override;
    int addPointerObserver(PointerHandler handler) override;
    void removeObserver(int token) override;

    // Delivers one key press to the key observers present when it is called.
    void type(const KeyEvent& event);
    // A key that types `text` (lower-case letters, digits, punctuation) with its keysym and key code
    // derived from it, or a named key by keysym; `keycode` 0 picks one.
    static KeyEvent key(const QString& text, KeyModifiers modifiers = {}, quint32 keycode = 0);
    static KeyEvent namedKey(quint32 keysym, KeyModifiers modifiers = {}, quint32 keycode = 0);
    void pressPointer();

    int keyObserverCount() const { return m_keys.size(); }
    int pointerObserverCount() const { return m_pointers.size(); }

    bool available = true;

private:
    QMap<int, KeyHandler> m_keys;
    QMap<int, PointerHandler> m_pointers;
    int m_next = 1;
};

} // namespace velmo::test
