#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>

namespace velmo {

// Reads what a link preview shows out of a page's bytes: title, description, site name, preview picture and
// best icon. Not an HTML parser: a bounded byte scan for meta, link and title tags (the first 400,000 bytes,
// at most 400 tags of a kind, each tag within 4,096 bytes), one attribute expression per tag, fixed orders of
// sources. Texts are cleaned (references decoded, markup removed, white space collapsed, length capped);
// addresses are resolved against the page and kept only for http and https. Pure; any thread.
class PageMetadata {
public:
    struct Parsed {
        QString title; // at most 200 characters
        QString summary; // at most 300 characters
        QString site; // at most 80 characters
        std::optional<QUrl> imageURL;
        std::optional<QUrl> iconURL;

        bool operator==(const Parsed&) const = default;
    };

    static constexpr qsizetype pageWindow = 400'000;
    static constexpr int maxTags = 400;
    static constexpr qsizetype tagWindow = 4096;

    // The page as text: in the character set the response named when it is known and the bytes are valid in
    // it; otherwise as UTF-8 with replacement characters. The document is not searched for a declaration.
    static QString decode(const QByteArray& bytes, const QString& charset);
    static Parsed parse(const QString& html, const QUrl& base);

    // The byte ranges [first, last] of at most `limit` tags called `name` (lower case), "<" to ">".
    static QList<std::pair<qsizetype, qsizetype>> tagRanges(const QByteArray& name, const QByteArray& bytes, int limit);
    // The attributes of one tag, names in lower case; a later attribute of a name replaces an earlier one.
    static QMap<QString, QString> attributesOf(const QString& tag);
    // The raw text between the first title tag and its closing tag; none when either is missing.
    static std::optional<QString> title(const QByteArray& bytes);
    static QString decodeEntities(const QString& text);
    // References decoded, markup removed, white space collapsed, at most `limit` user-perceived characters.
    static QString clean(const QString& text, int limit);
    // An absolute http or https address; none for anything else (javascript:, data:, ...).
    static std::optional<QUrl> resolve(const QString& value, const QUrl& base);
};

} // namespace velmo
