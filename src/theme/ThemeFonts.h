#pragma once

#include <QFont>

namespace velmo::ThemeFonts {

// The desktop's UI font at a size in points and a weight; the fixed-pitch font likewise.
QFont system(qreal pointSize, QFont::Weight weight = QFont::Normal);
QFont monospaced(qreal pointSize, QFont::Weight weight = QFont::Normal);

} // namespace velmo::ThemeFonts
