/*
 * Computes the rectangles of a board: title, tiles, captions, palette and total size. make() picks
 * column count and width from the number of items, then places the tiles in order while `bottoms`
 * holds the next free y of each column. Masonry fills the shortest column; the other layout fills
 * rows of squares. The palette goes below the lowest tile, and the height follows from what was
 * placed last.
 */
#include "moodboard/MoodboardLayout.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

    // Columns and board width by the number of items.
    std::pair<int, double> moodboardColumns(int count)
    {
        // Four items get two columns, not three, and so form a full 2 × 2 block.
        if (count <= 1)
            return { 1, 1200 };
        if (count == 2)
            return { 2, 1200 };
        if (count == 3)
            return { 3, 1600 };
        if (count == 4)
            return { 2, 1600 };
        if (count <= 9)
            return { 3, 1600 };
        if (count <= 16)
            return { 4, 1600 };
        return { 5, 1600 };
    }

    // Halves away from zero, as std::round does.
    double moodboardRound(double value) { return std::round(value); }

} // namespace

double MoodboardLayout::margin(MoodboardOptions::Spacing spacing)
{
    return spacing == MoodboardOptions::Spacing::airy ? 64 : 36;
}

double MoodboardLayout::gap(MoodboardOptions::Spacing spacing)
{
    switch (spacing) {
    case MoodboardOptions::Spacing::tight:
        return 10;
    case MoodboardOptions::Spacing::regular:
        return 22;
    case MoodboardOptions::Spacing::airy:
        return 40;
    }
    return 22;
}

MoodboardLayout MoodboardLayout::make(const QList<double>& aspects,
    const std::function<std::optional<double>(int, double)>& heightFor, const std::function<bool(int)>& hasCaption,
    const MoodboardOptions& options, int paletteCount, bool title)
{
    const int n = int(aspects.size());
    const auto [k, width] = moodboardColumns(n);
    const double m = margin(options.spacing);
    const double g = gap(options.spacing);
    // Nine items with regular spacing: (1600 - 72 - 44) / 3 is 494.67, floored to 494. The
    // leftover points widen the right margin.
    const double c = std::floor((width - 2 * m - (k - 1) * g) / k);

    MoodboardLayout layout;
    double top = m;
    if (title) {
        layout.title = QRectF(m, m - 6, width - 2 * m, 64);
        // The title ends at m + 58, which leaves 18 points above the tiles.
        top = m + 76;
    }
    QList<double> bottoms(k, top);
    for (int i = 0; i < n; ++i) {
        const double extra = hasCaption && hasCaption(i) ? 30 : 0;
        int column = 0;
        double h = c;
        if (options.layout == MoodboardOptions::Layout::masonry) {
            std::optional<double> given = heightFor ? heightFor(i, c) : std::nullopt;
            if (!given) {
                double aspect = aspects[i];
                // NaN and infinities fall to the clamp's ends; NaN counts as square.
                if (std::isnan(aspect))
                    aspect = 1;
                // Width over height, clamped so that extreme pictures stay usable: at c = 494 the
                // height lies between 98.8 and 2470 before rounding.
                given = c / std::clamp(aspect, 0.2, 5.0);
            }
            h = moodboardRound(*given);
            // On a tie min_element takes the first, so the leftmost column wins.
            column = int(std::min_element(bottoms.begin(), bottoms.end()) - bottoms.begin());
        } else {
            column = i % k;
            // Captions make columns uneven, so each new row starts below the deepest one.
            if (i != 0 && column == 0) {
                const double highest = *std::max_element(bottoms.begin(), bottoms.end());
                std::fill(bottoms.begin(), bottoms.end(), highest);
            }
        }
        Tile tile;
        tile.index = i;
        tile.frame = QRectF(m + column * (c + g), bottoms[column], c, h);
        if (extra > 0)
            tile.caption = QRectF(tile.frame.x() + 2, tile.frame.bottom() + 8, c - 4, 20);
        // The 30 points cover the caption's offset of 8 and height of 20; the gap is already
        // included.
        bottoms[column] = tile.frame.bottom() + extra + g;
        layout.tiles.append(tile);
    }
    const double lowest = *std::max_element(bottoms.begin(), bottoms.end());
    // Takes back the gap that was added after the last tile.
    double contentBottom = lowest - g;
    if (options.palette && paletteCount > 0) {
        // At least 28 points of distance, even with tight spacing, whose gap is 10.
        const double y0 = lowest - g + std::max(28.0, g);
        layout.paletteLabel = QRectF(m, y0, width - 2 * m, 22);
        // Swatches share the width but stop at 170: six on a 1600 board with margin 36 could be
        // 244 wide and get 170, twelve get about 116.
        const double s = std::min((width - 2 * m - (paletteCount - 1) * 12) / paletteCount, 170.0);
        for (int j = 0; j < paletteCount; ++j)
            layout.swatches.append(QRectF(m + j * (s + 12), y0 + 32, s, 112));
        contentBottom = y0 + 32 + 112;
    }
    layout.size = QSizeF(width, std::ceil(contentBottom + m));
    return layout;
}

} // namespace velmo
