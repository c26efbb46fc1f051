#pragma once

#include "platform/KeyPoster.h"

#include <QList>
#include <functional>

namespace velmo::test {

// Records every stroke instead of posting it. A test may refuse posts, change the paste key, turn on the
// password-prompt state, and react to each stroke through onPost (as a target application would).
class FakeKeyPoster : public KeyPoster {
public:
    struct Stroke {
        quint32 keycode = 0;
        quint32 keysym = 0; // 0 when posted by key code
        KeyModifiers modifiers;
        int count = 1;
        bool operator==(const Stroke&) const = default;
    };

    static constexpr quint32 defaultPasteKeyCode = 55;

    bool canPost() override { return available; }
    quint32 pasteKeyCode() override { return pasteKey; }
    bool postKeyCode(quint32 keycode, KeyModifiers modifiers, int count = 1) override;
    bool postKeysym(quint32 keysym, KeyModifiers modifiers, int count = 1) override;
    bool secureInputActive() override { return secureInput; }

    // Ctrl strokes of the paste key posted so far.
    int pasteCount() const;

    bool available = true;
    bool refusePosts = false;
    bool secureInput = false;
    quint32 pasteKey = defaultPasteKeyCode;
    QList<Stroke> strokes;
    std::function<void(const Stroke&)> onPost;
};

} // namespace velmo::test
