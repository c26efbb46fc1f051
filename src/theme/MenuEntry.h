#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

namespace velmo {

// One row (or section heading) of a popover menu.
struct MenuEntry {
    QString title;
    QString symbol; // empty: none
    QString shortcut; // trailing text
    bool checked = false; // shows "✓" in place of the shortcut
    bool destructive = false;
    bool enabled = true;
    std::optional<QColor> dotColor;
    QImage image; // in place of the symbol
    bool heading = false;
    std::function<void()> action;
};

} // namespace velmo
