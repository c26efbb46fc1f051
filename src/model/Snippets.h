#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <tl/expected.hpp>

namespace velmo {

// The rules of text-shortcut abbreviations: which are acceptable and which one a typed text ends with.
// Pure functions, callable from any thread.
namespace Snippets {

    enum class Problem { tooShort, tooLong, whitespace };

    // The sentence shown to the user for the problem.
    QString errorDescription(Problem problem);

    // The abbreviation trimmed of white space and line breaks (the form to store), or why it is refused:
    // 2 to 32 user-perceived characters, no white space anywhere.
    tl::expected<QString, Problem> validate(const QString& abbreviation);

    // The abbreviation of `abbreviations` (the very string) that `typed` ends with at a word boundary,
    // the longest when several do. Case-sensitive; canonically equivalent characters count as equal.
    std::optional<QString> match(const QString& typed, const QStringList& abbreviations);

} // namespace Snippets

} // namespace velmo
