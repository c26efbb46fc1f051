#pragma once

#include "model/Clip.h"
#include "model/ClipPresentation.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>

namespace velmo {

// The bubble edge that carries the caret: bottom (bubble above the shelf), top (below it), left (bubble right
// of a vertical shelf), right (left of it).
enum class CaretSide { bottom, top, left, right };

// The preview bubble's size for an item, its caret side and its frame beside a card. Everything here is in
// bubble coordinates: points with the origin at the bottom left of the primary screen and y growing upwards;
// toQt() and fromQt() are the one place where they meet Qt's global coordinates. Pure; any thread.
namespace BubbleGeometry {

    inline constexpr qreal referenceWidth = 1800;
    inline constexpr qreal extraHeight = 122;
    inline constexpr qreal shelfGap = 6;
    inline constexpr qreal margin = 16;
    inline constexpr qreal minHeight = 200;
    inline constexpr qreal minSideWidth = 260;
    inline constexpr qreal caretStrip = 14;
    // Beside its lines the code view needs its margins (14 above and below), room for its sideways scroll bar
    // (8) and the body's inset within the bubble's extra height (17).
    inline constexpr qreal codeChrome = 53;
    // Placement without any screen.
    inline const QRectF noScreenFrame { 0, 0, 1440, 900 };

    // Halves away from zero.
    qreal rounded(qreal x);
    // The screen factor: visible width / 1800 within 1 to 1.25; 1 without a screen.
    qreal screenFactor(const std::optional<QRectF>& visible);

    // The width over height of a picture's "W × H" detail; none when it holds no two numbers with a height
    // above 0.
    std::optional<qreal> detailRatio(const QString& detail);

    // How the bubble presents an item: a text item flagged as code is code; otherwise the classification
    // without code detection.
    ClipPresentation presentation(const Clip& clip);

    struct SizeInputs {
        std::optional<QRectF> visible; // the screen's visible frame
        bool livePage = false; // a link shown as its live page
        std::optional<QSizeF> thumbnail; // the cached thumbnail's size
        // The height of the preview text laid out as the bubble's prose `width` wide; only read for text.
        std::function<qreal(const QString& text, qreal width, qreal stopAt)> measureText;
        // The line height of the code font; only read for code.
        qreal codeLineHeight = 19;
    };
    QSizeF preferredSize(const Clip& clip, const SizeInputs& inputs);

    // The caret side for a shelf frame and the visible area (the shelf's own frame without a screen).
    CaretSide caretSide(const QRectF& shelf, const QRectF& visible);
    // The bubble's frame beside the shelf with the caret towards the anchor; (0, 0, 1440, 900) stands in for a
    // missing screen.
    QRectF placement(const QSizeF& size, const QRectF& anchor, const QRectF& shelf,
        const std::optional<QRectF>& visible, CaretSide side);
    // The open bubble's frame slid along the shelf to stay centred on a moved anchor within `visible`.
    QRectF follow(const QRectF& frame, const QRectF& anchor, const QRectF& visible, CaretSide side);
    // Where the caret goes along its edge: the anchor's middle from the frame's start on that edge.
    qreal caretPosition(const QRectF& frame, const QRectF& anchor, CaretSide side);
    // The content's rectangle in a bubble of `size` (bubble coordinates of its own, origin bottom left):
    // everything but the caret strip.
    QRectF contentArea(const QSizeF& size, CaretSide side);

    // Between Qt's global rectangles and bubble coordinates, for a primary screen whose bottom edge lies at
    // `primaryBottom` in Qt's coordinates (900 without a screen).
    QRectF fromQt(const QRectF& rect, qreal primaryBottom);
    QRectF toQt(const QRectF& rect, qreal primaryBottom);

} // namespace BubbleGeometry

} // namespace velmo
