#pragma once

#include "platform/KeyPoster.h"

#include <QByteArray>
#include <memory>
#include <tl/expected.hpp>

namespace velmo {

class X11SyntheticKeys;

// Posts key strokes through the XTest extension on a connection of its own, with key codes found in the
// server's current keymap through xkbcommon. GUI thread.
class X11KeyPoster final : public KeyPoster {
public:
    // The key code of "v" on the usual evdev keymaps, taken when no key of the layout types "v".
    static constexpr quint32 fallbackPasteKeyCode = 55;

    static tl::expected<std::unique_ptr<X11KeyPoster>, QString> create(
        std::shared_ptr<X11SyntheticKeys> ownKeys, const QByteArray& display = {});
    ~X11KeyPoster() override;

    bool canPost() override;
    quint32 pasteKeyCode() override;
    bool postKeyCode(quint32 keycode, KeyModifiers modifiers, int count = 1) override;
    bool postKeysym(quint32 keysym, KeyModifiers modifiers, int count = 1) override;
    bool secureInputActive() override;

    // The lowest key code that gives `keysym` (compared in lower case) on the first level of the current
    // layout, else of any other layout; 0 when none does.
    quint32 keycodeFor(quint32 keysym);

    struct State;

private:
    explicit X11KeyPoster(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace velmo
