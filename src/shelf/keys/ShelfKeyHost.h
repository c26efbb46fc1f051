#pragma once

#include "shelf/keys/ShelfKeys.h"

namespace velmo {

// What the shelf's key monitor asks of the shelf at each key press. GUI thread.
class ShelfKeyHost {
public:
    virtual ~ShelfKeyHost() = default;

    // True while an editor, an anchored popover or a binding recording owns the keyboard: keys pass.
    virtual bool keyboardTaken() const = 0;
    // The shelf's state at the moment of a key press.
    virtual ShelfKeyContext keyContext() const = 0;
};

} // namespace velmo
