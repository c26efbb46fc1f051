#pragma once

class QKeyEvent;

namespace velmo {

// What an anchored popover hands the keys typed while it is the top popover (it never takes focus itself):
// true when the key was used. Implemented by the popover's owner, which outlives the popover. GUI thread.
class PopoverKeys {
public:
    virtual ~PopoverKeys() = default;
    virtual bool popoverKey(QKeyEvent* event) = 0;
};

} // namespace velmo
