#pragma once

#include <QRect>
#include <optional>

namespace velmo {

// Where a popover of a given size goes beside its anchor, in global top-left screen coordinates: on the
// asked side unless the other has more room and the asked one is too small, centred on the anchor,
// clamped 8 from the visible frame's sides and inside its top and bottom (the bottom wins). A status-bar
// anchor may put it up to 40 above the visible frame. Pure geometry.
struct PopoverPlacement {
    enum class Edge { Above, Below };

    static constexpr int kGap = 6;
    static constexpr int kMargin = 8;
    static constexpr QRect kNoScreen { 0, 0, 1440, 900 };

    QRect frame;
    Edge side;

    static PopoverPlacement place(const QRect& anchor, const QSize& size, Edge asked,
        const std::optional<QRect>& visibleFrame, bool statusBarAnchor = false);
};

} // namespace velmo
