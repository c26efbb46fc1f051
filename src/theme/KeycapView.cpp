/*
 * Wraps the Keycap functions in a widget. The text drives three things that must stay in step: the
 * picture, the size hint and the accessible name. setText renews them together, and a palette
 * change only repaints.
 */
#include "theme/KeycapView.h"

#include "theme/Keycap.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace velmo {

KeycapView::KeycapView(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    // Layouts neither stretch nor squeeze the view, so it keeps the size from sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(spokenName(text));
}

QString KeycapView::spokenName(const QString& text)
{
    // Key glyphs read as the keys' names.
    static const std::pair<QChar, const char*> glyphs[] = { { QChar(0x21B5), "Return" }, { QChar(0x232B), "Backspace" },
        { QChar(0x2326), "Delete" }, { QChar(0x238B), "Escape" }, { QChar(0x2190), "Left" }, { QChar(0x2192), "Right" },
        { QChar(0x2191), "Up" }, { QChar(0x2193), "Down" } };
    QString out;
    for (const QChar c : text) {
        const auto glyph = std::find_if(
            std::begin(glyphs), std::end(glyphs), [c](const std::pair<QChar, const char*>& g) { return g.first == c; });
        if (glyph == std::end(glyphs)) {
            out += c;
            continue;
        }
        // Separates a key name from what stands before it, unless a space or plus already does:
        // two arrows, up and down, read "Up Down", while "Ctrl+" is followed directly by the name.
        if (!out.isEmpty() && !out.endsWith(QLatin1Char(' ')) && !out.endsWith(QLatin1Char('+')))
            out += QLatin1Char(' ');
        out += QLatin1String(glyph->second);
    }
    return out;
}

void KeycapView::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(spokenName(text));
    // Makes a surrounding layout ask for sizeHint again; update alone would repaint at the old
    // size.
    updateGeometry();
    update();
}

QSize KeycapView::sizeHint() const
{
    const QSizeF s = Keycap::size(m_text);
    // Rounded up, so a fractional width never cuts the key's right edge.
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

void KeycapView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Keycap::draw(p, m_text, QRectF(QPointF(0, 0), Keycap::size(m_text)), false, this);
}

void KeycapView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

} // namespace velmo
