#pragma once

#include "platform/WindowStates.h"

namespace velmo {

// EWMH window states on the application's own X connection: written into _NET_WM_STATE (and
// _NET_WM_DESKTOP for all desktops) before the window is mapped, and requested from the window manager with
// client messages on the root window once it is. A window manager drops the states of a withdrawn window, so
// callers apply them again before every show.
class X11WindowStates final : public WindowStates {
public:
    bool apply(quintptr window, const QList<State>& states) override;
    bool clear(quintptr window, const QList<State>& states) override;

private:
    static bool change(quintptr window, const QList<State>& states, bool add);
};

} // namespace velmo
