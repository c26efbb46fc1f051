#pragma once

#include <QSet>
#include <QString>

namespace velmo {

// The capture size limit, the marker types whose presence forbids a capture, and the applications whose
// copies are not captured by default. Stateless; safe on any thread.
namespace CapturePolicy {
    inline constexpr qint64 maxPayloadBytes = 16'777'216;
    // The one test of the capture limit, over all representations of all items.
    inline constexpr bool withinLimit(qint64 byteCount) { return byteCount <= maxPayloadBytes; }

    const QSet<QString>& blockedTypes();
    // Password managers, by their identifiers on both platforms the program knows. Compared without case.
    const QSet<QString>& defaultExcludedApps();

    // False when any blocked marker type is present or the source application is excluded.
    bool permits(const QSet<QString>& types, const QString& sourceID, const QSet<QString>& excluded);
} // namespace CapturePolicy

} // namespace velmo
