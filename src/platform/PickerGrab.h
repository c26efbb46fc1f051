#pragma once

#include <QtGlobal>

namespace velmo {

// What the full-screen colour picker needs of the window system: overlay windows that no window manager
// places or decorates, the server's work done before the screens are read, and the keyboard and pointer for
// the picker alone while a pick runs. GUI thread.
class PickerGrab {
public:
    enum class Outcome {
        grabbed,
        notViewable, // the window is not mapped yet: ask again once it is
        refused, // another client holds the keyboard or the pointer
    };

    virtual ~PickerGrab() = default;
    // Screens can be read and input taken (false on a session without an X server).
    virtual bool available() const = 0;
    // Marks a created, not yet mapped native window as an overlay the window manager leaves alone.
    virtual bool makeOverlay(quintptr window) = 0;
    // Returns once the server has done every request made so far (our windows are off the screens).
    virtual void flush() = 0;
    // Takes the keyboard and the pointer for `window`; on any outcome but grabbed neither is held.
    virtual Outcome grabInput(quintptr window) = 0;
    // Gives back whatever grabInput took; harmless when nothing is held.
    virtual void releaseInput() = 0;
};

} // namespace velmo
