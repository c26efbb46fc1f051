#pragma once

#include <QString>
#include <array>
#include <optional>

namespace velmo {

// The kind of a copy. The raw value is what the history stores for an item's kind.
enum class ClipKind { text, link, image, file, video };

namespace ClipKinds {
    inline constexpr std::array<ClipKind, 5> allCases { ClipKind::text, ClipKind::link, ClipKind::image, ClipKind::file,
        ClipKind::video };

    QString rawValue(ClipKind kind);
    std::optional<ClipKind> fromRawValue(const QString& raw);
    QString label(ClipKind kind); // "Text", "Link", ...
    QString symbol(ClipKind kind); // the symbol image shown for the kind
} // namespace ClipKinds

} // namespace velmo
