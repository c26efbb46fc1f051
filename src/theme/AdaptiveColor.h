#pragma once

#include <QColor>
#include <optional>

namespace velmo {

// A palette colour with a light and a dark variant and an optional night variant. Resolved at drawing time:
// the night variant while night is on (when there is one), else dark or light by the view's appearance.
struct AdaptiveColor {
    QColor light;
    QColor dark;
    std::optional<QColor> night;

    QColor resolve(bool nightOn, bool darkAppearance) const
    {
        if (nightOn && night)
            return *night;
        return darkAppearance ? dark : light;
    }
};

inline AdaptiveColor adaptive(const QColor& light, const QColor& dark, std::optional<QColor> night = std::nullopt)
{
    return AdaptiveColor { light, dark, night };
}

} // namespace velmo
