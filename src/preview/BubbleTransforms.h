#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <tl/expected.hpp>

namespace velmo {

// The footer's "Copy as" transforms of a text or code item's full text, in footer order: Plain, Trimmed,
// lowercase, UPPERCASE, Title Case, JSON. A transform may give nothing (JSON that does not parse, or a bare
// value, or JSON too large to format). Pure; any thread.
namespace BubbleTransforms {

    // The text to copy, or why there is none: an empty reason only beeps, a sentence is shown too.
    using Outcome = tl::expected<QString, QString>;

    struct Transform {
        QString title;
        QString toolTip;
        std::function<Outcome(const QString&)> apply;
    };
    const QList<Transform>& all();

    QString trimmed(const QString& text);
    QString titleCase(const QString& text);
    Outcome prettyJson(const QString& text);

} // namespace BubbleTransforms

} // namespace velmo
