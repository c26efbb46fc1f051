#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace velmo {

// The screen edge the shelf is attached to, stored by its name ("bottom" by default).
enum class ShelfEdge { bottom, top, left, right };

namespace ShelfEdges {
    QList<ShelfEdge> allCases();
    QString rawValue(ShelfEdge edge);
    // The edge stored under `raw`, or none for any other text.
    std::optional<ShelfEdge> fromRawValue(const QString& raw);
    // The shelf runs down a side of the screen.
    bool isVertical(ShelfEdge edge);
} // namespace ShelfEdges

} // namespace velmo
