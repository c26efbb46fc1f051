/*
 * Validates shortcut abbreviations and finds the one that a typed text ends with. Both tasks
 * measure length in user-perceived characters, not code units, so an accented letter counts once
 * however it is encoded. match() does not call validate(); it takes the abbreviations as given and
 * skips empty ones.
 */
#include "model/Snippets.h"

#include "model/TextScan.h"

#include <algorithm>

namespace velmo::Snippets {

namespace {
    constexpr qsizetype kMinLength = 2;
    constexpr qsizetype kMaxLength = 32;

    bool isLetterOrNumber(QStringView character)
    {
        const char32_t c = TextScan::firstCodePoint(character);
        return QChar::isLetter(c) || QChar::isNumber(c);
    }
} // namespace

QString errorDescription(Problem problem)
{
    switch (problem) {
    case Problem::tooShort:
        return QStringLiteral("Use at least 2 characters.");
    case Problem::tooLong:
        return QStringLiteral("Use 32 characters or fewer.");
    case Problem::whitespace:
        return QStringLiteral("Shortcuts can\u2019t contain spaces.");
    }
    return {};
}

tl::expected<QString, Problem> validate(const QString& abbreviation)
{
    const QString trimmed = TextScan::trimmed(abbreviation);
    const qsizetype length = TextScan::graphemeCount(trimmed);
    if (length < kMinLength)
        return tl::unexpected(Problem::tooShort);
    if (length > kMaxLength)
        return tl::unexpected(Problem::tooLong);
    // White space never joins another character into one user-perceived character, so a scan of the
    // code units finds every white-space character.
    if (std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return TextScan::isWhitespaceOrNewline(c); }))
        return tl::unexpected(Problem::whitespace);
    return trimmed;
}

std::optional<QString> match(const QString& typed, const QStringList& abbreviations)
{
    struct Candidate {
        const QString* text;
        qsizetype length;
    };
    QList<Candidate> sorted;
    sorted.reserve(abbreviations.size());
    for (const QString& abbreviation : abbreviations)
        sorted.append({ &abbreviation, TextScan::graphemeCount(abbreviation) });
    // Longest first lets the loop return its first hit; the stable sort keeps the caller's order
    // among equal lengths.
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const Candidate& a, const Candidate& b) { return a.length > b.length; });

    const QList<qsizetype> starts = TextScan::graphemeStarts(typed);
    const qsizetype count = starts.size();
    for (const Candidate& candidate : sorted) {
        if (candidate.length == 0 || candidate.length > count)
            continue;
        // For "say brb" and "brb" this is starts[7 - 3], the position of the "b" after the space.
        const qsizetype suffixStart = starts[count - candidate.length];
        if (!TextScan::canonicallyEqual(typed.mid(suffixStart), *candidate.text))
            continue;
        // Only an abbreviation that begins with a letter or number needs a boundary: ";brb"
        // matches in "x;brb", but "brb" does not in "xbrb". The test for position 0 also keeps the
        // index below from becoming -1.
        if (!isLetterOrNumber(*candidate.text) || suffixStart == 0)
            return *candidate.text;
        const qsizetype beforeStart = starts[count - candidate.length - 1];
        if (!isLetterOrNumber(QStringView(typed).mid(beforeStart, suffixStart - beforeStart)))
            return *candidate.text;
    }
    return std::nullopt;
}

} // namespace velmo::Snippets
