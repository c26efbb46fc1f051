#pragma once

#include <QRect>
#include <optional>

namespace velmo {

// Where a popover of a given size goes beside its anchor, in global top-left screen coordinates: on the
// asked side unless that is too small and the other holds it whole (or has more room while the asked one
// has not even kLeastRoom), centred on the anchor, clamped 8 from the visible frame's sides and inside its
// top and bottom (the bottom wins). A popover taller than its side's room is cut to that room (its content
// scrolls), or, where the room is less than kLeastRoom, to the visible frame's height less the margins. A
// status-bar anchor may put it up to 40 above the visible frame. Pure geometry.
struct PopoverPlacement {
    enum class Edge { Above, Below };

    static constexpr int kGap = 6;
    static constexpr int kMargin = 8;
    static constexpr int kLeastRoom = 200;
    static constexpr QRect kNoScreen { 0, 0, 1440, 900 };

    QRect frame;
    Edge side;

    static PopoverPlacement place(const QRect& anchor, const QSize& size, Edge asked,
        const std::optional<QRect>& visibleFrame, bool statusBarAnchor = false);
};

} // namespace velmo
