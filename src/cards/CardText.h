#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace velmo {

struct HighlightedCode;

// The two ways a card draws text, and its cached fonts and symbols. GUI thread.
namespace CardText {
    // A single line in `rect` (its height is the font's line box), cut with a trailing ellipsis.
    void line(QPainter& p, const QString& text, const QRectF& rect, const QFont& font, const QColor& color);
    // A block: wrapped by word with a fixed line height and a letter spacing, the last visible line cut with
    // an ellipsis. Only as much text as the box can show is laid out.
    void block(QPainter& p, const QString& text, const QRectF& rect, const QFont& font, const QColor& color,
        qreal lineHeight, qreal kern);
    // Highlighted code as a block in `rect`.
    void code(QPainter& p, const HighlightedCode& code, const QRectF& rect);
    // The height a block of `text` needs at `width` (natural line spacing), at most `limit`.
    qreal measuredHeight(const QString& text, const QFont& font, qreal kern, qreal width, qreal limit);
    qreal lineBox(const QFont& font);
    // A text's width, rounded up.
    qreal width(const QString& text, const QFont& font);

    // The card's fonts: the UI font, its monospaced-digit form, and the fixed-pitch font.
    QFont system(qreal size, QFont::Weight weight);
    QFont digits(qreal size, QFont::Weight weight);
    QFont mono(qreal size, QFont::Weight weight);

    // A one-colour symbol picture, cached; null when the theme has none.
    QImage symbol(const QString& name, qreal size, const QColor& color, qreal dpr);
} // namespace CardText

} // namespace velmo
