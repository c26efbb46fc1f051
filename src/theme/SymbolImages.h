#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

namespace velmo::SymbolImages {

// The freedesktop icon name that stands for one of the program's symbol names ("trash", "pin.slash", ...),
// or an empty string for a name the table does not know.
QString iconName(const QString& symbol);
// Every symbol name the table knows.
QStringList knownSymbols();

// A one-colour picture of the symbol whose longer side is `pointSize` (at the device pixel ratio given), or
// a null image when the name is unknown or no icon theme provides it. Icons come from the desktop's theme,
// with Adwaita as the fallback theme.
QImage symbolImage(const QString& symbol, qreal pointSize, const QColor& color, qreal devicePixelRatio = 1.0);

} // namespace velmo::SymbolImages
