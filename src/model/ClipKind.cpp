/*
 * Gives each kind its stored text, label and symbol, and turns stored text back into a kind.
 */
#include "model/ClipKind.h"

namespace velmo::ClipKinds {

QString rawValue(ClipKind kind)
{
    switch (kind) {
    case ClipKind::text:
        return QStringLiteral("text");
    case ClipKind::link:
        return QStringLiteral("link");
    case ClipKind::image:
        return QStringLiteral("image");
    case ClipKind::file:
        return QStringLiteral("file");
    case ClipKind::video:
        return QStringLiteral("video");
    }
    return QStringLiteral("text");
}

std::optional<ClipKind> fromRawValue(const QString& raw)
{
    // Searching through rawValue keeps both directions in step. The match is exact: "link" is
    // found, "Link" gives none.
    for (ClipKind kind : allCases)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

QString label(ClipKind kind)
{
    QString raw = rawValue(kind);
    // Writing to the first character needs a text that is not empty, which rawValue provides for
    // every value.
    raw[0] = raw[0].toUpper();
    return raw;
}

QString symbol(ClipKind kind)
{
    switch (kind) {
    case ClipKind::text:
        return QStringLiteral("text.alignleft");
    case ClipKind::link:
        return QStringLiteral("link");
    case ClipKind::image:
        return QStringLiteral("photo");
    case ClipKind::file:
        return QStringLiteral("doc");
    case ClipKind::video:
        return QStringLiteral("play.rectangle");
    }
    return {};
}

} // namespace velmo::ClipKinds
