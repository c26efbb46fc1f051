#pragma once

#include <QColor>
#include <QList>

namespace velmo {

// The nine pinboard colours. A pinboard stores only an index; color() wraps it as Board::paletteIndex does.
namespace BoardPalette {
    const QList<QColor>& colors();
    QColor color(int index);
} // namespace BoardPalette

} // namespace velmo
