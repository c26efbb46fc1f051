#pragma once

#include <QFont>

namespace velmo::ThemeFonts {

// The desktop's UI font at a size in points and a weight; the fixed-pitch font likewise.
QFont system(qreal pointSize, QFont::Weight weight = QFont::Normal);
QFont monospaced(qreal pointSize, QFont::Weight weight = QFont::Normal);

// Pixels per point of text on the screen (at least 1). Layouts designed around text measured at one pixel
// per point grow by this so that the text still fits them.
qreal pointScale();

} // namespace velmo::ThemeFonts
