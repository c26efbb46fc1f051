/*
 * Decides what happens to a copied payload: it is skipped with a reason, or kept with its link or
 * text possibly cleaned. The skip tests run first and see the text as it was copied, and only a
 * payload that passes them is rewritten. Users' regular expressions are compiled in one place for
 * both matching and validation, and each match runs under fixed limits. The rules also answer how
 * long an app's clips are kept and which boards they go to, and they convert to JSON and back,
 * where decoding accepts the whole object or nothing.
 */
#include "rules/CaptureRules.h"
#include "platform/UniformType.h"

#include "model/TextScan.h"
#include "rules/ClipboardFormats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// Has to be defined before the header is included. Width 16 selects the functions that work on
// UTF-16, the form QString stores, so neither pattern nor text is converted.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cmath>
#include <memory>

namespace velmo {

namespace {

    bool isPlainTextType(const QString& type)
    {
        static const QSet<QString> plain { TypeIds::plainText(), QStringLiteral("public.utf16-plain-text"),
            QStringLiteral("public.utf16-external-plain-text") };
        return plain.contains(type);
    }

    bool isOneTimeCode(const QString& text)
    {
        // Accepts forms such as "123456", "123 456", "123-456" and "G-123456", or six to eight
        // digits in a row. With Unicode properties on, \d also matches the digits of other
        // scripts, while the prefix stays A to Z.
        static const QRegularExpression expression(QStringLiteral(R"(^(?:[A-Z]{1,3}-)?\d{3}[ -]?\d{3}$|^\d{6,8}$)"),
            QRegularExpression::UseUnicodePropertiesOption);
        return expression.match(text).hasMatch();
    }

    // Case- and diacritic-insensitive form of a text, for plain skip patterns.
    QString folded(const QString& text)
    {
        // Plain ASCII has no marks and folds by lower-casing alone.
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
            return text.toLower();
        // Upper-casing first evens out letters that lower-casing alone would leave apart: "ß"
        // becomes "SS" and then "ss". The decomposition splits "é" into "e" and a combining
        // accent, which the loop below drops.
        const QString decomposed = text.toUpper().toLower().normalized(QString::NormalizationForm_D);
        QString out;
        out.reserve(decomposed.size());
        for (qsizetype i = 0; i < decomposed.size(); ++i) {
            const QChar c = decomposed[i];
            // A character outside the 16-bit range takes two units, and its category is known only
            // for the pair. Both units are therefore kept or dropped together; an unpaired one
            // falls through to the test below.
            if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed[i + 1].isLowSurrogate()) {
                if (QChar::category(QChar::surrogateToUcs4(c, decomposed[i + 1])) != QChar::Mark_NonSpacing) {
                    out.append(c);
                    out.append(decomposed[i + 1]);
                }
                ++i;
                continue;
            }
            if (c.category() != QChar::Mark_NonSpacing)
                out.append(c);
        }
        return out;
    }

    // Runs a user's regular expression with a bounded amount of work. Every pattern item calls back here
    // (automatic callouts); the cost of a callout is one step plus the distance the match pointer moved
    // since the last one, which also counts scans inside a repeat and restarts at each start position.
    struct WorkBudget {
        // Starts at 0 for each match, so one expensive pattern takes nothing from the next.
        quint64 used = 0;
        PCRE2_SIZE lastPosition = 0;
    };

    int countWork(pcre2_callout_block* block, void* data)
    {
        auto* budget = static_cast<WorkBudget*>(data);
        const PCRE2_SIZE pos = block->current_position;
        // Moves in either direction count. Going back from position 10 to 4 costs 1 + 6 = 7.
        budget->used += 1 + (pos > budget->lastPosition ? pos - budget->lastPosition : budget->lastPosition - pos);
        budget->lastPosition = pos;
        // A negative result makes pcre2_match stop at once and return it. A positive one would
        // only fail the current path and let the search go on backtracking.
        return budget->used > CaptureRules::kPatternWorkBudget ? PCRE2_ERROR_CALLOUT : 0;
    }

    using RulePatternCode = std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>;

    // A user's regular expression compiled as every rule compiles it; empty when it does not compile.
    RulePatternCode compiledRulePattern(QStringView expression)
    {
        RulePatternCode none(nullptr, &pcre2_code_free);
        std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> compileContext(
            pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
        if (!compileContext)
            return none;
        // Makes every Unicode line ending count as a newline, so a dot stops at a carriage return
        // as well as at a line feed.
        pcre2_set_newline(compileContext.get(), PCRE2_NEWLINE_ANY);
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        // The lengths are passed explicitly because a view need not end in a null. Invalid UTF-16
        // in the searched text, such as an unpaired surrogate, is then treated as something that
        // cannot match instead of failing the whole call. Automatic callouts must stay on, as the
        // work count depends on them. A failed compilation gives null, which the callers test.
        return RulePatternCode(
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.utf16()), PCRE2_SIZE(expression.size()),
                PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_MATCH_INVALID_UTF | PCRE2_AUTO_CALLOUT, &errorCode,
                &errorOffset, compileContext.get()),
            &pcre2_code_free);
    }

    // Whether the expression finds a match anywhere in the text; false when it does not compile or runs
    // out of its work budget.
    bool boundedRegexMatch(QStringView expression, QStringView text)
    {
        const RulePatternCode code = compiledRulePattern(expression);
        if (!code)
            return false;

        std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> matchContext(
            pcre2_match_context_create(nullptr), &pcre2_match_context_free);
        std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> matchData(
            pcre2_match_data_create_from_pattern(code.get(), nullptr), &pcre2_match_data_free);
        if (!matchContext || !matchData)
            return false;
        WorkBudget budget;
        pcre2_set_match_limit(matchContext.get(), CaptureRules::kPatternMatchLimit);
        pcre2_set_depth_limit(matchContext.get(), CaptureRules::kPatternDepthLimit);
        // The heap limit is 32 MiB. Reaching this or either limit above ends the match with an
        // error.
        pcre2_set_heap_limit(matchContext.get(), 32 * 1024); // KiB
        pcre2_set_callout(matchContext.get(), &countWork, &budget);

        const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.utf16()), PCRE2_SIZE(text.size()), 0,
            0, matchData.get(), matchContext.get());
        // No match, a reached limit and the stop from countWork are all negative, so each of them
        // leaves the copy unskipped by this pattern.
        return rc >= 0;
    }

    // Trims spaces and tabs (not line breaks) from both ends.
    QString trimmedSpaces(const QString& text)
    {
        // The category takes in the no-break space and the other Unicode spaces. The tab is a
        // control character and has to be named, while line breaks belong to neither case.
        const auto isBlank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && isBlank(text[begin]))
            ++begin;
        while (end > begin && isBlank(text[end - 1]))
            --end;
        return text.mid(begin, end - begin);
    }

    bool patternMatches(const QString& entry, const QString& text, std::optional<QString>& foldedText)
    {
        const QString pattern = trimmedSpaces(entry);
        // An empty pattern is contained in every text and would skip every copy.
        if (pattern.isEmpty())
            return false;
        // An expression sees the original text and ignores case but not accents: /cafe/ misses
        // "café" written with a single "é", while the plain pattern cafe finds it.
        if (const auto expression = CaptureRules::patternExpression(pattern))
            return boundedRegexMatch(*expression, text);
        // The caller shares this value between all entries, so the text is folded once at most,
        // and not at all when there are only expressions.
        if (!foldedText)
            foldedText = folded(text);
        return foldedText->contains(folded(pattern));
    }

    ClipboardPayload replacingText(const ClipboardPayload& payload, const QString& text, const QSet<QString>& types)
    {
        const QByteArray bytes = text.toUtf8();
        QList<ClipboardPayload::Item> items;
        items.reserve(payload.items().size());
        for (const ClipboardPayload::Item& item : payload.items()) {
            ClipboardPayload::Item copy;
            copy.reserve(item.size());
            // Items and representations keep their order, and types that are not listed keep their
            // bytes. The listed types must be ones stored as UTF-8, since they all receive the
            // same bytes.
            for (const Representation& rep : item)
                copy.append(types.contains(rep.type) ? Representation { rep.type, bytes } : rep);
            items.append(std::move(copy));
        }
        return ClipboardPayload(std::move(items));
    }

    // Valid UTF-8 with white space and line breaks removed from both ends. Only the ends are decoded; the
    // middle is cut out of the bytes as it stands.
    QByteArray trimmedUtf8(const QByteArray& bytes)
    {
        qsizetype begin = 0;
        while (begin < bytes.size()) {
            qsizetype next = begin + 1;
            // Bytes of the form 10xxxxxx continue a character, so this advances to the start of
            // the next one. E2 80 83, for example, is decoded as the one character U+2003. The
            // input must be valid UTF-8, which the caller checks.
            while (next < bytes.size() && (uchar(bytes[next]) & 0xC0) == 0x80)
                ++next;
            const QString c = QString::fromUtf8(bytes.constData() + begin, next - begin);
            if (c.isEmpty() || !std::all_of(c.begin(), c.end(), TextScan::isWhitespaceOrNewline))
                break;
            begin = next;
        }
        qsizetype end = bytes.size();
        while (end > begin) {
            // Walks back from the last byte to the one that starts the character. The outer loop
            // stops at begin, so bytes that are all white space give an empty array.
            qsizetype start = end - 1;
            while (start > begin && (uchar(bytes[start]) & 0xC0) == 0x80)
                --start;
            const QString c = QString::fromUtf8(bytes.constData() + start, end - start);
            if (c.isEmpty() || !std::all_of(c.begin(), c.end(), TextScan::isWhitespaceOrNewline))
                break;
            end = start;
        }
        if (begin == 0 && end == bytes.size())
            return bytes;
        // Both cuts lie between characters, so the result is valid UTF-8 again.
        return bytes.mid(begin, end - begin);
    }

    bool isPlainOnly(const ClipboardPayload& payload)
    {
        // A single other format, such as rich text, rules the payload out, because that format
        // would still hold the white space that the plain text had lost.
        for (const ClipboardPayload::Item& item : payload.items())
            for (const Representation& rep : item)
                if (!isPlainTextType(rep.type))
                    return false;
        return true;
    }
} // namespace

CaptureRules::Outcome CaptureRules::apply(const ClipboardPayload& payload) const
{
    const ClipKind kind = payload.kind();
    const std::optional<QString> text = payload.text();
    // The text trimmed at both ends, as a range: a copy may hold 16 MB of text, and no test below needs more
    // than its head (a link, a code or the pattern window) unless the text is rewritten.
    qsizetype begin = 0;
    qsizetype end = text ? text->size() : 0;
    while (begin < end && TextScan::isWhitespaceOrNewline(text->at(begin)))
        ++begin;
    while (end > begin && TextScan::isWhitespaceOrNewline(text->at(end - 1)))
        --end;
    const bool untrimmed = text && (begin > 0 || end < text->size());
    constexpr qsizetype kLongestOneTimeCode = 22; // "ABC-123-456", each character up to two code units

    // The length is tested before the text is copied out, so mid() takes at most 22 units even
    // from a huge text. Without text the range is empty and does not match.
    if (skipOneTimeCodes && kind == ClipKind::text && end - begin <= kLongestOneTimeCode
        && isOneTimeCode(text ? text->mid(begin, end - begin) : QString()))
        return Outcome::skip(QStringLiteral("one-time code"));

    const QString window = text ? TextScan::trimmedPrefix(*text, kPatternTextLimit) : QString();
    if (!window.isEmpty()) {
        std::optional<QString> foldedWindow;
        // The first matching entry in list order ends the search and is quoted in the reason as
        // the user wrote it.
        for (const QString& entry : skipPatterns)
            if (patternMatches(entry, window, foldedWindow))
                return Outcome::skip(QStringLiteral("matches \u201C") + entry + QStringLiteral("\u201D"));
    }

    ClipboardPayload result = payload;
    if (cleanLinks && kind == ClipKind::link) {
        const QString trimmed = text->mid(begin, end - begin);
        const std::optional<QString> cleaned = cleanURL(trimmed);
        // cleanURL returns its input when there is nothing to remove, and the payload then stays
        // as it was, white space around the link included. A cleaned link goes into both the text
        // and the URL form so that they agree.
        if (cleaned && *cleaned != trimmed)
            result = replacingText(payload, *cleaned, { TypeIds::plainText(), TypeIds::url() });
    }

    // Text that is only white space is kept whole, as trimming would leave nothing of it. Text
    // with clean ends skips the rebuilding.
    if (trimWhitespace && kind == ClipKind::text && untrimmed && end > begin && isPlainOnly(payload)) {
        QList<ClipboardPayload::Item> items;
        items.reserve(payload.items().size());
        for (const ClipboardPayload::Item& item : payload.items()) {
            ClipboardPayload::Item copy = item;
            // Each representation is trimmed from its own bytes and not replaced by the payload's
            // common text, so several items keep their different contents.
            for (Representation& rep : copy) {
                if (rep.type != TypeIds::plainText())
                    continue;
                // Bytes that are not valid UTF-8 are never rewritten.
                if (rep.data.isValidUtf8())
                    rep.data = trimmedUtf8(rep.data);
            }
            items.append(std::move(copy));
        }
        result = ClipboardPayload(std::move(items));
    }
    return Outcome::keep(std::move(result));
}

QString CaptureRules::trimmedPattern(const QString& entry) { return trimmedSpaces(entry); }

std::optional<QString> CaptureRules::patternExpression(const QString& entry)
{
    const QString pattern = trimmedSpaces(entry);
    // "/ab/" gives "ab", while "//" is a plain pattern. The count of visible characters matters
    // when a combining mark follows the first slash: slash, mark, slash has three units but only
    // two such characters, so it stays plain.
    if (pattern.size() > 2 && pattern.startsWith(QLatin1Char('/')) && pattern.endsWith(QLatin1Char('/'))
        && TextScan::graphemeCount(pattern) > 2)
        return pattern.mid(1, pattern.size() - 2);
    return std::nullopt;
}

bool CaptureRules::patternIsValid(const QString& entry)
{
    const auto expression = patternExpression(entry);
    // A plain pattern is valid whatever it holds. An expression is compiled exactly as for
    // matching, so one accepted here also compiles there.
    return !expression || compiledRulePattern(*expression) != nullptr;
}

QHash<QString, double> CaptureRules::retentionPolicy() const
{
    QHash<QString, double> seconds;
    for (const AppRetention& entry : appRetention) {
        // Computed in floating point, so a hand-edited huge number of minutes cannot overflow.
        const double value = double(entry.minutes) * 60.0;
        // With several entries for one source, the shortest time wins whatever their order: 60 and
        // 10 minutes give 600 seconds.
        const auto it = seconds.find(entry.sourceID);
        if (it == seconds.end())
            seconds.insert(entry.sourceID, value);
        else if (value < *it)
            *it = value;
    }
    return seconds;
}

QStringList CaptureRules::pinboards(const QString& sourceID) const
{
    QStringList boards;
    // Boards come in the order of the rules, and a board named by two rules for the same source
    // appears twice.
    for (const AutoPin& rule : autoPin)
        if (rule.sourceID == sourceID)
            boards.append(rule.boardID);
    return boards;
}

QByteArray CaptureRules::encode() const
{
    QJsonArray retention;
    for (const AppRetention& entry : appRetention)
        retention.append(QJsonObject {
            { QStringLiteral("sourceID"), entry.sourceID },
            { QStringLiteral("name"), entry.name },
            { QStringLiteral("minutes"), entry.minutes },
        });
    QJsonArray pins;
    for (const AutoPin& rule : autoPin)
        pins.append(QJsonObject {
            { QStringLiteral("sourceID"), rule.sourceID },
            { QStringLiteral("name"), rule.name },
            { QStringLiteral("boardID"), rule.boardID },
        });
    // decode requires all six keys with these JSON types, so a key renamed or left out here makes
    // it reject everything encoded.
    const QJsonObject object {
        { QStringLiteral("cleanLinks"), cleanLinks },
        { QStringLiteral("trimWhitespace"), trimWhitespace },
        { QStringLiteral("skipOneTimeCodes"), skipOneTimeCodes },
        { QStringLiteral("skipPatterns"), QJsonArray::fromStringList(skipPatterns) },
        { QStringLiteral("appRetention"), retention },
        { QStringLiteral("autoPin"), pins },
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

namespace {
    std::optional<bool> boolAt(const QJsonObject& object, const QString& key)
    {
        // A missing key gives an undefined value, which fails the type test, so absent and wrongly
        // typed entries end the same way here and in the helpers below.
        const QJsonValue value = object.value(key);
        if (!value.isBool())
            return std::nullopt;
        return value.toBool();
    }

    std::optional<QString> stringAt(const QJsonObject& object, const QString& key)
    {
        const QJsonValue value = object.value(key);
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    }

    std::optional<qint64> integerAt(const QJsonObject& object, const QString& key)
    {
        const QJsonValue value = object.value(key);
        if (!value.isDouble())
            return std::nullopt;
        // A whole number that fits 64 bits; 1.5 or 1e30 is another type.
        const double number = value.toDouble();
        // The bound is 2^63. The lower end is a valid 64-bit value and is allowed, while the upper
        // end is one too large and is not.
        if (number != std::trunc(number) || number < -9.2233720368547758e18 || number >= 9.2233720368547758e18)
            return std::nullopt;
        // Reads the stored number again instead of converting the double, which cannot hold every
        // whole number above 2^53.
        return value.toInteger();
    }

    std::optional<QJsonArray> arrayAt(const QJsonObject& object, const QString& key)
    {
        const QJsonValue value = object.value(key);
        if (!value.isArray())
            return std::nullopt;
        return value.toArray();
    }
} // namespace

std::optional<CaptureRules> CaptureRules::decode(const QByteArray& json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    CaptureRules rules;
    const auto clean = boolAt(object, QStringLiteral("cleanLinks"));
    const auto trim = boolAt(object, QStringLiteral("trimWhitespace"));
    const auto codes = boolAt(object, QStringLiteral("skipOneTimeCodes"));
    const auto patterns = arrayAt(object, QStringLiteral("skipPatterns"));
    const auto retention = arrayAt(object, QStringLiteral("appRetention"));
    const auto pins = arrayAt(object, QStringLiteral("autoPin"));
    // No default stands in for a missing key. Keys that are not known here are ignored.
    if (!clean || !trim || !codes || !patterns || !retention || !pins)
        return std::nullopt;
    rules.cleanLinks = *clean;
    rules.trimWhitespace = *trim;
    rules.skipOneTimeCodes = *codes;

    for (const QJsonValue& pattern : *patterns) {
        // One bad element rejects the whole object, so a caller never receives half of a list. The
        // two loops below follow the same rule.
        if (!pattern.isString())
            return std::nullopt;
        rules.skipPatterns.append(pattern.toString());
    }
    for (const QJsonValue& value : *retention) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject entry = value.toObject();
        const auto sourceID = stringAt(entry, QStringLiteral("sourceID"));
        const auto name = stringAt(entry, QStringLiteral("name"));
        const auto minutes = integerAt(entry, QStringLiteral("minutes"));
        if (!sourceID || !name || !minutes)
            return std::nullopt;
        rules.appRetention.append({ *sourceID, *name, *minutes });
    }
    for (const QJsonValue& value : *pins) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject entry = value.toObject();
        const auto sourceID = stringAt(entry, QStringLiteral("sourceID"));
        const auto name = stringAt(entry, QStringLiteral("name"));
        const auto boardID = stringAt(entry, QStringLiteral("boardID"));
        if (!sourceID || !name || !boardID)
            return std::nullopt;
        rules.autoPin.append({ *sourceID, *name, *boardID });
    }
    return rules;
}

const QSet<QString>& CaptureRules::trackingParameters()
{
    // Names have to be in lower case, because cleanURL lowers a parameter's name before looking it
    // up.
    static const QSet<QString> names {
        QStringLiteral("utm_source"),
        QStringLiteral("utm_medium"),
        QStringLiteral("utm_campaign"),
        QStringLiteral("utm_term"),
        QStringLiteral("utm_content"),
        QStringLiteral("utm_id"),
        QStringLiteral("utm_name"),
        QStringLiteral("utm_reader"),
        QStringLiteral("utm_brand"),
        QStringLiteral("utm_social"),
        QStringLiteral("utm_social-type"),
        QStringLiteral("fbclid"),
        QStringLiteral("gclid"),
        QStringLiteral("dclid"),
        QStringLiteral("gbraid"),
        QStringLiteral("wbraid"),
        QStringLiteral("msclkid"),
        QStringLiteral("yclid"),
        QStringLiteral("twclid"),
        QStringLiteral("ttclid"),
        QStringLiteral("li_fat_id"),
        QStringLiteral("mc_cid"),
        QStringLiteral("mc_eid"),
        QStringLiteral("igshid"),
        QStringLiteral("igsh"),
        QStringLiteral("_hsenc"),
        QStringLiteral("_hsmi"),
        QStringLiteral("mkt_tok"),
        QStringLiteral("vero_id"),
        QStringLiteral("oly_anon_id"),
        QStringLiteral("oly_enc_id"),
        QStringLiteral("ref_src"),
        QStringLiteral("ref_url"),
        QStringLiteral("spm"),
        QStringLiteral("__s"),
    };
    return names;
}

std::optional<QString> CaptureRules::cleanURL(const QString& text)
{
    // Parsing only confirms that the text is a link and supplies the host for the test below.
    const std::optional<QUrl> url = TextScan::parseUrl(text);
    if (!url)
        return std::nullopt;
    // The link is edited as text, so everything but the removed parameters keeps its exact bytes.
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    const qsizetype question = text.indexOf(QLatin1Char('?'));
    // A question mark after the first "#" belongs to the fragment, as in "page#top?x=1", and there
    // is no query to clean.
    if (question == -1 || (hash != -1 && hash < question))
        return std::nullopt;
    const qsizetype queryEnd = hash == -1 ? text.size() : hash;
    const QStringView query = QStringView(text).mid(question + 1, queryEnd - question - 1);
    if (query.isEmpty())
        return std::nullopt;

    static const QSet<QString> siHosts { QStringLiteral("youtube.com"), QStringLiteral("www.youtube.com"),
        QStringLiteral("music.youtube.com"), QStringLiteral("youtu.be"), QStringLiteral("open.spotify.com") };
    // The parameter "si" is removed on these hosts only and kept on all others.
    const bool siHost = siHosts.contains(url->host(QUrl::FullyEncoded).toLower());

    // The kept items are views into the given text, so nothing is copied until the link is put
    // together.
    QList<QStringView> kept;
    bool removed = false;
    for (const QStringView item : query.split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        // An item without "=" is a name as a whole. Only this copy is lowered, so a kept item
        // retains its capitals.
        const QString name = (equals == -1 ? item : item.left(equals)).toString().toLower();
        if (trackingParameters().contains(name) || name.startsWith(QLatin1String("utm_"))
            || (siHost && name == QLatin1String("si"))) {
            removed = true;
            continue;
        }
        kept.append(item);
    }
    // Returning the text itself tells a link with nothing to remove from no result, which means no
    // link or no query.
    if (!removed)
        return text;
    // "page?a=1&utm_id=2&b=3#top" becomes "page?a=1&b=3#top". When no parameter is left the
    // question mark goes too, so "page?utm_id=2#top" becomes "page#top".
    QString cleaned = text.left(question);
    if (!kept.isEmpty()) {
        cleaned += QLatin1Char('?');
        for (qsizetype i = 0; i < kept.size(); ++i) {
            if (i > 0)
                cleaned += QLatin1Char('&');
            cleaned += kept[i];
        }
    }
    // Adds the fragment with its "#", or nothing when queryEnd is the end of the text.
    cleaned += QStringView(text).mid(queryEnd);
    return cleaned;
}

} // namespace velmo
