#include "theme/PopoverPlacement.h"

#include <algorithm>

namespace velmo {

PopoverPlacement PopoverPlacement::place(
    const QRect& anchor, const QSize& size, Edge asked, const std::optional<QRect>& visibleFrame, bool statusBarAnchor)
{
    const QRect v = visibleFrame && visibleFrame->isValid() ? *visibleFrame : kNoScreen;
    const int w = std::max(size.width(), 0);
    int h = std::max(size.height(), 0);
    // Qt's y grows downwards: "above" is towards v.top(). Edges are exclusive on the far side.
    const int topLimit = v.top() - (statusBarAnchor ? 40 : 0);
    const int bottomLimit = v.top() + v.height();
    const int anchorBottom = anchor.top() + anchor.height();
    const int roomAbove = anchor.top() - kGap - topLimit;
    const int roomBelow = bottomLimit - (anchorBottom + kGap);

    const int askedRoom = asked == Edge::Below ? roomBelow : roomAbove;
    const int otherRoom = asked == Edge::Below ? roomAbove : roomBelow;
    Edge side = asked;
    if (askedRoom < h && (otherRoom >= h || (otherRoom > askedRoom && askedRoom < kLeastRoom)))
        side = asked == Edge::Below ? Edge::Above : Edge::Below;
    // Too tall for its side: cut to the side's room, or kept on the screen over the anchor.
    const int sideRoom = side == asked ? askedRoom : otherRoom;
    if (h > sideRoom)
        h = sideRoom >= kLeastRoom ? sideRoom : std::min(h, std::max(v.height() - 2 * kMargin, 0));

    int x = anchor.left() + anchor.width() / 2 - w / 2;
    x = std::max(x, v.left() + kMargin);
    x = std::min(x, v.left() + v.width() - w - kMargin); // the right clamp wins

    int y = side == Edge::Below ? anchorBottom + kGap : anchor.top() - kGap - h;
    y = std::max(y, topLimit);
    y = std::min(y, bottomLimit - h); // the bottom clamp wins
    return PopoverPlacement { QRect(x, y, w, h), side };
}

} // namespace velmo
