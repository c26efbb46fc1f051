#pragma once

#include "moodboard/MoodboardOptions.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>

namespace velmo {

// The geometry of a board in points, origin at the top left and y downwards: its size, the title block,
// one frame per tile with its caption line, and the palette heading and swatches. Computed once per
// render from the item kinds and proportions and the options. A plain value; any thread.
struct MoodboardLayout {
    struct Tile {
        int index = 0;
        QRectF frame;
        std::optional<QRectF> caption;
        bool operator==(const Tile&) const = default;
    };

    QSizeF size;
    std::optional<QRectF> title;
    QList<Tile> tiles;
    std::optional<QRectF> paletteLabel;
    QList<QRectF> swatches;

    bool operator==(const MoodboardLayout&) const = default;

    // `aspects`: width ÷ height per item (read for pictures only); `heightFor(index, columnWidth)`: the
    // masonry height of a tile that is not a picture; `hasCaption(index)`: the tile gets a caption line.
    static MoodboardLayout make(const QList<double>& aspects,
        const std::function<std::optional<double>(int, double)>& heightFor, const std::function<bool(int)>& hasCaption,
        const MoodboardOptions& options, int paletteCount, bool title);

    // Margin and gap of a spacing.
    static double margin(MoodboardOptions::Spacing spacing);
    static double gap(MoodboardOptions::Spacing spacing);
};

} // namespace velmo
