#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace velmo::TextScan {

// The bytes as a string when they are valid UTF-8; nothing otherwise (never replacement characters).
std::optional<QString> decodeUtf8(const QByteArray& bytes);

// A URL when the text parses as one under the strict rules of RFC 3986: no white space or control
// characters, valid percent escapes. A relative reference without a scheme ("hello") parses.
std::optional<QUrl> parseUrl(const QString& text);

// Splits at every newline character (LF, VT, FF, CR, CRLF, NEL, LS, PS) and drops empty lines.
QStringList splitLines(const QString& text);

bool isNewline(QChar c);
// The first code point of the text (a surrogate pair read whole); 0 for an empty text.
char32_t firstCodePoint(QStringView text);
// White space in the Unicode sense, line breaks included.
bool isWhitespaceOrNewline(QChar c);
// Removes white space and line breaks from both ends.
QString trimmed(const QString& text);
// Removes only spaces and tabs from both ends (line breaks stay).
QString trimmedSpacesAndTabs(const QString& text);

// Start offsets of the text's user-perceived characters (grapheme clusters), in order.
QList<qsizetype> graphemeStarts(const QString& text);
// Number of user-perceived characters (grapheme clusters).
qsizetype graphemeCount(const QString& text);
// The first `count` user-perceived characters of the text.
QString graphemePrefix(const QString& text, qsizetype count);

} // namespace velmo::TextScan

namespace velmo::TextScan {
// String equality under Unicode canonical equivalence ("é" precomposed equals "e" + combining accent).
bool canonicallyEqual(const QString& a, const QString& b);
bool canonicallyEqual(const std::optional<QString>& a, const std::optional<QString>& b);
bool canonicallyEqual(const QStringList& a, const QStringList& b);
} // namespace velmo::TextScan

namespace velmo::TextScan {
// The first `count` user-perceived characters of the text trimmed of white space and line breaks at both
// ends; only the part it needs is copied, so it costs little on a huge text.
QString trimmedPrefix(const QString& text, qsizetype count);
// The first `count` user-perceived characters of the first non-empty line (lines as splitLines cuts them);
// none when every line is empty. Reads no further than that line.
std::optional<QString> firstLinePrefix(const QString& text, qsizetype count);
// The title the history gives a text item whose text was replaced (an edit or an AI answer): its first
// non-empty line, cut at 120 user-perceived characters, or "Text" when it has none.
QString replacedTextTitle(const QString& text);
} // namespace velmo::TextScan
