/*
 * Stores a widget's forced look as a dynamic property and picks an adaptive colour's concrete
 * value by it.
 */
#include "theme/ViewAppearance.h"

#include "theme/VelmoTheme.h"

#include <QWidget>

namespace velmo::ViewAppearance {

namespace {
    constexpr char kForced[] = "velmoForcedDark";
}

void setForcedDark(QWidget* view, std::optional<bool> dark)
{
    if (!view)
        return;
    // Setting an invalid QVariant removes a dynamic property, so the search below goes on to the
    // parents again.
    view->setProperty(kForced, dark ? QVariant(*dark) : QVariant());
    view->update();
}

bool isDarkAppearance(const QWidget* view)
{
    // The nearest forced widget wins, even when it forces light inside a dark parent.
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        const QVariant forced = w->property(kForced);
        if (forced.isValid())
            return forced.toBool();
    }
    return VelmoTheme::isDark();
}

QColor resolved(const QWidget* view, const AdaptiveColor& color)
{
    return color.resolve(VelmoTheme::night(), isDarkAppearance(view), VelmoTheme::increaseContrast());
}

} // namespace velmo::ViewAppearance
