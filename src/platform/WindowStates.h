#pragma once

#include <QList>
#include <QtGlobal>

namespace velmo {

// What the window manager keeps for a top-level window besides its frame: its layer, the desktops it shows
// on and whether taskbars and pagers list it. GUI thread.
class WindowStates {
public:
    enum class State { above, sticky, skipTaskbar, skipPager };

    virtual ~WindowStates() = default;
    // Asks for `states` on the native window `window`, mapped or not; states not named are left as they are.
    // False when there is no window manager connection to ask.
    virtual bool apply(quintptr window, const QList<State>& states) = 0;
    // Asks for `states` to be dropped from `window`, mapped or not; the others are left as they are.
    virtual bool clear(quintptr window, const QList<State>& states) = 0;
};

} // namespace velmo
