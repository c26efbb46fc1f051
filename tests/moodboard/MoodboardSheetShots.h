/*
 * Builds the sample board for the screenshot tests entirely in code, so the shots need no picture
 * files. One function paints pictures from a size and a hue, the other puts them into a titled
 * board beside notes, a link and colours. The functions are inline, so several test sources can
 * include them.
 */
#pragma once

#include "moodboard/Moodboard.h"

#include <QLinearGradient>
#include <QPainter>

namespace velmo::test {

// A board like one a user makes: photos of several proportions with captions, a link card, a note, a code
// note and two colours, titled.
inline QImage sheetShotPicture(int w, int h, int hue)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor::fromHsv(hue, 150, 235));
    // The remainder keeps the hue within 0 to 359, the range fromHsv takes: 340 + 40 becomes 20.
    g.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 210, 110));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor::fromHsv((hue + 180) % 360, 120, 240));
    p.setPen(Qt::NoPen);
    // Both radii come from the width, so the shape is a circle at any proportion. For 600 × 900
    // the centre is (390, 360) and the radius 108.
    p.drawEllipse(QPointF(w * 0.65, h * 0.4), w * 0.18, w * 0.18);
    return image;
}

// Returns a new board on each call, so a caller can change its options freely. The link carries
// its title and host inside the item and has no caption, and the note with the flag set is the
// code note.
inline Moodboard sheetShotBoard()
{
    QList<MoodboardItem> items {
        { MoodboardItem::Image { sheetShotPicture(900, 600, 20) }, QStringLiteral("unsplash.com") },
        { MoodboardItem::Image { sheetShotPicture(600, 900, 200) }, QStringLiteral("beach.jpg") },
        { MoodboardItem::Link { sheetShotPicture(1200, 630, 120),
              QStringLiteral("Quiet interiors: a field guide to calm rooms"), QStringLiteral("interiors.example.org") },
            std::nullopt },
        { MoodboardItem::Note {
              QStringLiteral("Warm light, linen, low furniture. Keep the palette to sand and sea."), false },
            std::nullopt },
        { MoodboardItem::Color { 0xD9A066 }, std::nullopt },
        { MoodboardItem::Image { sheetShotPicture(800, 800, 300) }, QStringLiteral("Image Viewer") },
        { MoodboardItem::Note { QStringLiteral("--accent: #2F6DB5;\n--radius: 14px;"), true }, std::nullopt },
        { MoodboardItem::Color { 0x2F6DB5 }, std::nullopt },
    };
    return Moodboard(items, {}, QStringLiteral("Summer house"));
}

} // namespace velmo::test
