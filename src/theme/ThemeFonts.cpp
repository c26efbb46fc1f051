/*
 * Takes fonts from the desktop's settings and turns the primary screen's text density into a
 * factor for layouts.
 */
#include "theme/ThemeFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace velmo::ThemeFonts {

QFont system(qreal pointSize, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
    return f;
}

QFont monospaced(qreal pointSize, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
    return f;
}

qreal pointScale()
{
    // Without a screen Qt sets text at 96 dots per inch.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // A point is 1/72 inch, so 96 dots per inch give 96 / 72 = 1.33; a density below 72 still
    // gives 1.
    return std::max(1.0, dpi / 72.0);
}

} // namespace velmo::ThemeFonts
