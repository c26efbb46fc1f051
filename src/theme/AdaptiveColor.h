#pragma once

#include <QColor>
#include <optional>

namespace velmo {

// A palette colour with a light and a dark variant and an optional night variant. Resolved at drawing time:
// the night variant while night is on (when there is one), else dark or light by the view's appearance; while
// the desktop asks for more contrast, from the stronger colour when the palette gives one.
struct AdaptiveColor {
    QColor light;
    QColor dark;
    std::optional<QColor> night;
    const AdaptiveColor* contrast = nullptr;

    QColor resolve(bool nightOn, bool darkAppearance, bool moreContrast = false) const
    {
        if (moreContrast && contrast)
            return contrast->resolve(nightOn, darkAppearance);
        if (nightOn && night)
            return *night;
        return darkAppearance ? dark : light;
    }
};

inline AdaptiveColor adaptive(const QColor& light, const QColor& dark, std::optional<QColor> night = std::nullopt,
    const AdaptiveColor* contrast = nullptr)
{
    return AdaptiveColor { light, dark, night, contrast };
}

} // namespace velmo
