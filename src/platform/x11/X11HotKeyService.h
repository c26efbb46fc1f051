#pragma once

#include "platform/HotKeyService.h"

#include <QByteArray>
#include <QMap>
#include <memory>
#include <tl/expected.hpp>

class QSocketNotifier;

namespace velmo {

// Hot keys as passive grabs of the root window (XGrabKey) on an X connection of its own, taken with every
// Caps Lock / Num Lock variant so that the locks do not matter. Another client's grab of the same
// combination shows as BadAccess, caught in an error trap, and is reported as taken. Repeats of a held key
// press nothing. GUI thread.
class X11HotKeyService final : public HotKeyService {
public:
    static tl::expected<std::unique_ptr<X11HotKeyService>, QString> create(const QByteArray& display = {});
    ~X11HotKeyService() override;

    Result registerHotKey(quint32 id, quint32 keysym, KeyModifiers modifiers) override;
    void unregisterHotKey(quint32 id) override;

    struct State;

private:
    struct Grab {
        quint32 keycode;
        unsigned int modifiers;
    };

    explicit X11HotKeyService(std::unique_ptr<State> state);
    void ungrab(const Grab& grab);
    void readEvents();
    void drainSoon();

    std::unique_ptr<State> m_state;
    QSocketNotifier* m_notifier = nullptr;
    QMap<quint32, Grab> m_grabs;
    quint32 m_heldKeycode = 0; // the grabbed key that is down, so that its repeats are not presses
    bool m_drainPosted = false;
};

} // namespace velmo
