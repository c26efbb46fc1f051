#pragma once

#include <QString>
#include <array>
#include <optional>

namespace velmo {

// The screen edge the shelf is attached to. Stored by its raw value ("bottom", "top", "left", "right").
enum class ShelfEdge { bottom, top, left, right };

namespace ShelfEdges {
    inline constexpr std::array<ShelfEdge, 4> allCases { ShelfEdge::bottom, ShelfEdge::top, ShelfEdge::left,
        ShelfEdge::right };

    inline QString rawValue(ShelfEdge edge)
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
        return QStringLiteral("bottom");
    }

    inline std::optional<ShelfEdge> fromRawValue(const QString& raw)
    {
        for (ShelfEdge edge : allCases)
            if (rawValue(edge) == raw)
                return edge;
        return std::nullopt;
    }

    // The shelf runs down a side of the screen.
    inline bool isVertical(ShelfEdge edge) { return edge == ShelfEdge::left || edge == ShelfEdge::right; }
} // namespace ShelfEdges

} // namespace velmo
