#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace velmo {

// The miniature shelf of an appearance choice: fixed surface and card colours, so it looks the same in
// every look; only the accent comes from the palette. "system" is a light half beside a dark half, "night"
// the glass shelf, "dark" the dark shelf, anything else the light shelf. GUI thread.
namespace ThemePreview {
    inline constexpr qreal kHeight = 72;
    void paint(QPainter& p, const QRectF& rect, const QString& appearance, const QColor& accent);
    QImage render(const QString& appearance, const QSize& size, const QColor& accent);
} // namespace ThemePreview

} // namespace velmo
