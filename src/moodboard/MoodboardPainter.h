#pragma once

#include "model/ClipboardPayload.h"
#include "moodboard/Moodboard.h"
#include "moodboard/MoodboardFormat.h"
#include "moodboard/MoodboardLayout.h"

#include <QByteArray>
#include <QImage>
#include <optional>

class QPainter;

namespace velmo {

// Paints a laid-out board in board points and turns the painting into its exports: a bitmap, a one-page
// PDF and the pasteboard payload of each format. Each render makes its own painter; any one thread.
namespace MoodboardPainter {
    // Taller bitmaps are refused (no bitmap, so no PNG).
    inline constexpr int maxBitmapSide = 31999;

    // Paints the board for `layout` with the painter's origin at the board's top left, y downwards.
    void draw(const Moodboard& board, const MoodboardLayout& layout, QPainter& painter);
    // The board at `scale` pixels per point, with a device pixel ratio of `scale`; none when a side is 0 or
    // the height is above maxBitmapSide.
    std::optional<QImage> bitmap(const Moodboard& board, double scale);
    // One page of the board's size in points, creator "Velmo"; none when it cannot be made.
    std::optional<QByteArray> pdf(const Moodboard& board);
    // PNG of bitmap(scale); none when either step fails.
    std::optional<QByteArray> png(const Moodboard& board, double scale);
    // image: "public.png"; pdf: "com.adobe.pdf" and, when the bitmap can be made, "public.png"; layers:
    // the SVG document as "public.utf8-plain-text" and "public.svg-image".
    std::optional<ClipboardPayload> payload(const Moodboard& board, MoodboardFormat format);
    // Draws `picture` so that it covers `rect`, centred (the caller's clip cuts the overhang); nothing for an
    // empty picture.
    void fill(QPainter& painter, const QImage& picture, const QRectF& rect);
    // Draws `text` in `rect` wrapped at words, cutting the last line that fits with an ellipsis.
    void drawText(QPainter& painter, const QString& text, const QFont& font, const QColor& color, const QRectF& rect);
} // namespace MoodboardPainter

} // namespace velmo
