#pragma once

#include <QString>

namespace velmo {

// Decides whether a copied text is source code, a command, markup, data or a query rather than prose.
namespace CodeDetector {
    bool isCode(const QString& text, const QString& sourceID);
} // namespace CodeDetector

} // namespace velmo
