#include "theme/ThemeFonts.h"

#include <QFontDatabase>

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

} // namespace velmo::ThemeFonts
