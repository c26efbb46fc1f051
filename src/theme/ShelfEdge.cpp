/*
 * Converts shelf edges to and from their text names. fromRawValue searches allCases through
 * rawValue, so a new edge must be added to both.
 */
#include "theme/ShelfEdge.h"

namespace velmo::ShelfEdges {

QList<ShelfEdge> allCases() { return { ShelfEdge::bottom, ShelfEdge::top, ShelfEdge::left, ShelfEdge::right }; }

QString rawValue(ShelfEdge edge)
{
    switch (edge) {
    case ShelfEdge::bottom:
        return QStringLiteral("bottom");
    case ShelfEdge::top:
        return QStringLiteral("top");
    case ShelfEdge::left:
        return QStringLiteral("left");
    case ShelfEdge::right:
        return QStringLiteral("right");
    }
    // Reached only by a value outside the four named edges.
    return QStringLiteral("bottom");
}

std::optional<ShelfEdge> fromRawValue(const QString& raw)
{
    // The match is exact: "Top" or an empty string gives nullopt.
    for (const ShelfEdge e : allCases())
        if (rawValue(e) == raw)
            return e;
    return std::nullopt;
}

bool isVertical(ShelfEdge edge) { return edge == ShelfEdge::left || edge == ShelfEdge::right; }

} // namespace velmo::ShelfEdges
