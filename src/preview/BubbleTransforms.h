#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace velmo {

// The footer's "Copy as" transforms of a text or code item's full text, in footer order: Plain, Trimmed,
// lowercase, UPPERCASE, Title Case, JSON. A transform may give nothing (JSON that does not parse, or a bare
// value). Pure; any thread.
namespace BubbleTransforms {

    struct Transform {
        QString title;
        QString toolTip;
        std::function<std::optional<QString>(const QString&)> apply;
    };
    const QList<Transform>& all();

    QString trimmed(const QString& text);
    QString titleCase(const QString& text);
    std::optional<QString> prettyJson(const QString& text);

} // namespace BubbleTransforms

} // namespace velmo
