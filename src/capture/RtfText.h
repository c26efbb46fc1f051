#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmo {

// Extracts the plain text of an RTF document: groups, control words, \uN escapes with their fallback,
// \'hh bytes in the document's code page, and destinations that hold no text. Never fails on malformed
// input beyond answering none. Safe on any thread.
namespace RtfText {
    std::optional<QString> plainText(const QByteArray& rtf);
}

} // namespace velmo
