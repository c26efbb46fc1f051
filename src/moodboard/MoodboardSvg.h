#pragma once

#include "moodboard/Moodboard.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmo {

// Writes a board as a layered SVG document: every tile, text and swatch its own element, in named groups
// that design tools show as layers; pictures embedded as JPEG. Same layout, colours and fonts as the painted
// board. Stateless; any thread.
namespace MoodboardSvg {
    QString document(const Moodboard& board);
    // "&", "<", ">" and '"' as entities; what XML does not allow dropped: characters below 32 other than the tab,
    // U+FFFE, U+FFFF and unpaired surrogates.
    QString escape(const QString& text);
    // "%.1f" without any ".0": 753, 12.5, 12.
    QString number(double value);
    // The picture on white as JPEG (quality 86), at most `longSide` pixels on its longer side; none for an
    // empty picture or a failed encoding.
    std::optional<QByteArray> jpeg(const QImage& picture, int longSide);
    // The display lines of `text` wrapped at `width`; when the next line would pass `maxHeight`, the last
    // line taken is trimmed and ends in "…". The first line is always taken.
    QStringList lines(const QString& text, const QFont& font, double width, double maxHeight);
} // namespace MoodboardSvg

} // namespace velmo
