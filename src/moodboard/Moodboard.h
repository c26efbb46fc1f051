#pragma once

#include "moodboard/MoodboardItem.h"
#include "moodboard/MoodboardLayout.h"
#include "moodboard/MoodboardOptions.h"

#include <QImage>
#include <QList>
#include <QString>
#include <optional>

namespace velmo {

// A board to compose: its tiles in order, the options chosen in the sheet, an optional title (an empty one
// still gives a title block) and a palette of at most seven colours taken when the board is made. A plain
// value; building one samples its pictures, so the shelf makes it off the GUI thread.
struct Moodboard {
    static constexpr int maxPaletteColours = 7;

    QList<MoodboardItem> items;
    MoodboardOptions options;
    std::optional<QString> title;
    QList<quint32> palette; // 0xRRGGBB, in the order taken

    Moodboard() = default;
    Moodboard(QList<MoodboardItem> items, MoodboardOptions options, std::optional<QString> title);

    // The board's geometry for its options, palette size and title.
    MoodboardLayout layout() const;

    // Up to `count` dominant 0xRRGGBB colours of the first 24 pictures, most frequent first; empty when the
    // pictures give fewer than 8 opaque samples.
    static QList<quint32> dominantColors(const QList<QImage>& pictures, int count);
    // The weighted distance sqrt(0.3 dr² + 0.59 dg² + 0.11 db²), channels 0…255.
    static double distance(quint32 a, quint32 b);
    // Height of a note tile of column width `columnWidth`.
    static double noteHeight(const QString& text, bool code, double columnWidth);
};

} // namespace velmo
