#pragma once

#include "theme/AdaptiveColor.h"

#include <QImage>
#include <QString>
#include <optional>

class QWidget;

namespace velmo::ViewAppearance {

// A view's appearance: a view (or its nearest ancestor) may be forced light or dark, as the windows that copy
// an appearance are; otherwise it follows the application's look. Night counts as dark.
void setForcedDark(QWidget* view, std::optional<bool> dark);
bool isDarkAppearance(const QWidget* view);
// Night when VelmoTheme::night() is set, else dark or light by the view's appearance.
QColor resolved(const QWidget* view, const AdaptiveColor& color);

} // namespace velmo::ViewAppearance
