#pragma once

#include "cards/CardContent.h"
#include "cards/CardLook.h"

#include <QRectF>

class QPainter;

namespace velmo::CardBodies {

// What a body painter draws with. The painter is in the card's 272 × 292 space.
struct Context {
    QPainter& painter;
    const CardContent& content;
    CardLook look;
    qreal dpr = 1;
};

// One painter per kind; each draws into the body box below the header and above the source pill.
void paintText(const Context& c);
void paintLink(const Context& c);
void paintColor(const Context& c);
void paintCode(const Context& c);
void paintFile(const Context& c);
void paintFiles(const Context& c);
void paintMedia(const Context& c, bool video);
// The painter of the content's kind.
void paint(const Context& c);

// An image centred in a rectangle, scaled to fill it (it may spill over; callers clip) or to fit inside it.
// Nothing for an empty image.
void fill(QPainter& p, const QImage& image, const QRectF& rect, bool aspectFill);

} // namespace velmo::CardBodies
