/*
 * Keeps a list of widgets with their content rectangles and maps these through the strip to set
 * each geometry. Pinning places the whole list, then restacks the strip.
 */
#include "shelf/strip/StripPins.h"

#include "shelf/strip/CardStrip.h"

#include <cmath>

namespace velmo {

namespace {
    // Size is rounded apart from position, so a fractional position never changes the pixel size.
    QRect stripPinsPixelRect(const QRectF& r)
    {
        return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
            int(std::lround(r.height())));
    }
} // namespace

StripPins::StripPins(CardStrip& strip)
    : m_strip(strip)
{
}

void StripPins::pin(QWidget* widget, const QRectF& contentRect, Layer layer)
{
    if (!widget)
        return;
    // setParent hides a widget, so one that is already the strip's child is left alone.
    if (widget->parentWidget() != &m_strip)
        widget->setParent(&m_strip);
    bool found = false;
    // Pinning a widget again updates its entry and keeps its place in the order.
    for (Pinned& pinned : m_pinned)
        if (pinned.widget == widget) {
            pinned.rect = contentRect;
            pinned.layer = layer;
            found = true;
        }
    if (!found)
        m_pinned.append({ widget, contentRect, layer });
    place();
    m_strip.restackCards(true);
}

void StripPins::place()
{
    // Deleted widgets leave null pointers, which must go before the loop dereferences them.
    m_pinned.removeIf([](const Pinned& p) { return !p.widget; });
    for (const Pinned& pinned : std::as_const(m_pinned))
        pinned.widget->setGeometry(stripPinsPixelRect(m_strip.mapFromContent(pinned.rect)));
}

QList<QWidget*> StripPins::widgets(Layer layer) const
{
    QList<QWidget*> out;
    for (const Pinned& p : m_pinned)
        if (p.widget && p.layer == layer)
            out.append(p.widget);
    return out;
}

} // namespace velmo
