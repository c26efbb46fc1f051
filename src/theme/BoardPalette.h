#pragma once

#include <QColor>
#include <QList>

namespace velmo {

// The nine pinboard colours. A pinboard stores only an index, which wraps into 0..8 (never negative).
namespace BoardPalette {
    const QList<QColor>& colors();
    QColor color(int index);
    int wrappedIndex(int index);
} // namespace BoardPalette

} // namespace velmo
