#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmo::PropertyListCheck {

// What a property list may hold before it is handed to the parser, which copies a shared value once per
// reference and trusts every length: at most this many values once references are expanded, nested at most
// this deep, and at most `maxBytes` of data and `maxBytes` of strings in all.
inline constexpr qint64 maxValues = 100'000;
inline constexpr int maxDepth = 16;

// Why the stored bytes (binary or XML property list) would be unsafe to parse, or nothing when they are within
// bounds. Bytes that are no property list at all are left to the parser to refuse.
std::optional<QString> problem(const QByteArray& stored, qint64 maxBytes);

} // namespace velmo::PropertyListCheck
