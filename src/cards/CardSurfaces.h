#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace velmo::CardSurfaces {

// The card backgrounds, in the card's 272 × 292 space. Each leaves the painter's clip as it found it.
// Night: translucent blue glass with a top sheen, a bottom shade and a highlight line.
void drawGlass(QPainter& p, const QPainterPath& path, const QRectF& rect, bool reduceTransparency);
// Light: milky glass with a sheen, a diagonal glint, a bottom tint and a bright inner rim.
void drawLightGlass(QPainter& p, const QPainterPath& path, const QRectF& rect, bool reduceTransparency);
// Dark: a flat fill of the card colour.
void drawFlat(QPainter& p, const QPainterPath& path, const QColor& card);

} // namespace velmo::CardSurfaces
