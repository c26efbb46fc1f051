#include "rules/SensitiveContent.h"

#include "model/TextScan.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace velmo::SensitiveContent {

namespace {
    constexpr qsizetype kTextLimit = 65'536;
    constexpr qsizetype kPasswordMin = 10;
    constexpr qsizetype kPasswordMax = 64;
    constexpr double kEntropyBar = 3.2;

    QRegularExpression compiled(const QString& pattern)
    {
        QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
        expression.optimize();
        return expression;
    }

    // The services' published token prefixes; each token stands alone between word boundaries.
    const std::array<QRegularExpression, 9>& tokenPatterns()
    {
        static const std::array<QRegularExpression, 9> patterns {
            compiled(QStringLiteral(R"(\bAKIA[0-9A-Z]{16}\b)")),
            compiled(QStringLiteral(R"(\bgh[pousr]_[A-Za-z0-9]{36,}\b)")),
            compiled(QStringLiteral(R"(\bgithub_pat_[A-Za-z0-9_]{60,}\b)")),
            compiled(QStringLiteral(R"(\bxox[abprs]-[A-Za-z0-9-]{10,}\b)")),
            compiled(QStringLiteral(R"(\b[rs]k_(?:live|test)_[A-Za-z0-9]{20,}\b)")),
            compiled(QStringLiteral(R"(\bsk-(?:ant-|proj-)?[A-Za-z0-9_-]{32,}\b)")),
            compiled(QStringLiteral(R"(\bAIza[A-Za-z0-9_-]{35}\b)")),
            compiled(QStringLiteral(R"(\bglpat-[A-Za-z0-9_-]{20,}\b)")),
            compiled(QStringLiteral(R"(\bnpm_[A-Za-z0-9]{36}\b)")),
        };
        return patterns;
    }

    bool isTokenCharacter(QChar c)
    {
        const ushort u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
    }

    // A word character as the regular expressions see it: a letter, a number or an underscore.
    bool isWordCharacter(char32_t c) { return c == '_' || QChar::isLetterOrNumber(c); }

    bool wordBefore(const QString& text, qsizetype at)
    {
        if (at <= 0)
            return false;
        if (at >= 2 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate())
            return isWordCharacter(QChar::surrogateToUcs4(text[at - 2], text[at - 1]));
        return isWordCharacter(text[at - 1].unicode());
    }

    bool wordAt(const QString& text, qsizetype at)
    {
        return at < text.size() && isWordCharacter(TextScan::firstCodePoint(QStringView(text).mid(at)));
    }

    qsizetype runEnd(const QString& text, qsizetype from)
    {
        while (from < text.size() && isTokenCharacter(text[from]))
            ++from;
        return from;
    }

    bool startsWithHeader(const QString& text, qsizetype at)
    {
        return at + 3 <= text.size() && text[at] == QLatin1Char('e') && text[at + 1] == QLatin1Char('y')
            && text[at + 2] == QLatin1Char('J');
    }

    // The part of a web token after its header: ".eyJ" and at least 8 token characters, "." and at least 8 token
    // characters ending at a word boundary.
    bool webTokenRestAt(const QString& text, qsizetype at)
    {
        if (at >= text.size() || text[at] != QLatin1Char('.') || !startsWithHeader(text, at + 1))
            return false;
        const qsizetype payloadEnd = runEnd(text, at + 4);
        if (payloadEnd - (at + 4) < 8 || payloadEnd >= text.size() || text[payloadEnd] != QLatin1Char('.'))
            return false;
        const qsizetype signature = payloadEnd + 1;
        const qsizetype signatureEnd = runEnd(text, signature);
        for (qsizetype end = signature + 8; end <= signatureEnd; ++end)
            if (wordBefore(text, end) != wordAt(text, end))
                return true;
        return false;
    }

    // A JSON web token: `\beyJ[A-Za-z0-9_-]{8,}\.eyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\b`, found in linear time.
    // "eyJ" is how `{"` and a letter or underscore begin in base64url: every encoded JSON object whose first key
    // starts with a letter. The header's run of token characters must reach the first ".", so every start within
    // one run leads to the same rest: each run is looked at once.
    bool hasWebToken(const QString& text)
    {
        qsizetype at = 0;
        while (at < text.size()) {
            if (!isTokenCharacter(text[at])) {
                ++at;
                continue;
            }
            const qsizetype start = at;
            const qsizetype end = runEnd(text, start);
            bool header = false;
            for (qsizetype p = start; p + 11 <= end && !header; ++p)
                header = startsWithHeader(text, p)
                    && (p == start ? !wordBefore(text, p) : text[p - 1] == QLatin1Char('-'));
            if (header && webTokenRestAt(text, end))
                return true;
            at = end;
        }
        return false;
    }

    const QRegularExpression& card()
    {
        static const QRegularExpression expression = compiled(QStringLiteral(R"(^(?:\d[ -]?){13,19}$)"));
        return expression;
    }

    const QRegularExpression& cardPrefix()
    {
        static const QRegularExpression expression
            = compiled(QStringLiteral(R"(^(4\d|5[1-5]|2[2-7]|3[47]|35|3[0689]|6(?:011|5|4[4-9])))"));
        return expression;
    }

    const QRegularExpression& fileName()
    {
        static const QRegularExpression expression = compiled(QStringLiteral(R"(\.[A-Za-z][A-Za-z0-9]{1,4}$)"));
        return expression;
    }

    const QRegularExpression& call()
    {
        static const QRegularExpression expression = compiled(QStringLiteral(R"(^[A-Za-z_][\w.]*\(.*\)$)"));
        return expression;
    }

    // The user-perceived characters of the text, or nothing when there are more than `limit` of them.
    std::optional<QList<QStringView>> graphemesUpTo(const QString& text, qsizetype limit)
    {
        if (TextScan::graphemePrefix(text, limit).size() < text.size())
            return std::nullopt;
        const QList<qsizetype> starts = TextScan::graphemeStarts(text);
        QList<QStringView> characters;
        for (qsizetype i = 0; i < starts.size(); ++i) {
            const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : text.size();
            characters.append(QStringView(text).mid(starts[i], end - starts[i]));
        }
        return characters;
    }

    std::optional<Reason> cardNumber(const QString& candidate)
    {
        if (!card().match(candidate).hasMatch())
            return std::nullopt;
        QList<uint> codePoints;
        for (const uint c : candidate.toUcs4())
            if (QChar::isNumber(c))
                codePoints.append(c);
        if (codePoints.size() < 14 || codePoints.size() > 19)
            return std::nullopt;
        if (std::all_of(codePoints.begin(), codePoints.end(), [&](uint c) { return c == codePoints[0]; }))
            return std::nullopt;
        const QString digits
            = QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), codePoints.size());
        if (!cardPrefix().match(digits).hasMatch())
            return std::nullopt;
        if (!luhn(digits))
            return std::nullopt;
        return Reason::cardNumber;
    }
} // namespace

QString rawValue(Reason reason)
{
    switch (reason) {
    case Reason::privateKey:
        return QStringLiteral("privateKey");
    case Reason::accessToken:
        return QStringLiteral("accessToken");
    case Reason::webToken:
        return QStringLiteral("webToken");
    case Reason::cardNumber:
        return QStringLiteral("cardNumber");
    case Reason::password:
        return QStringLiteral("password");
    }
    return {};
}

std::optional<Reason> fromRawValue(const QString& raw)
{
    for (Reason reason : allReasons)
        if (rawValue(reason) == raw)
            return reason;
    return std::nullopt;
}

QString label(Reason reason)
{
    switch (reason) {
    case Reason::privateKey:
        return QStringLiteral("a private key");
    case Reason::accessToken:
        return QStringLiteral("an access token");
    case Reason::webToken:
        return QStringLiteral("a web token");
    case Reason::cardNumber:
        return QStringLiteral("a card number");
    case Reason::password:
        return QStringLiteral("a password");
    }
    return {};
}

std::optional<Reason> reason(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QString candidate = TextScan::trimmed(TextScan::graphemePrefix(*text, kTextLimit));
    if (candidate.isEmpty())
        return std::nullopt;

    if (candidate.contains(QLatin1String("-----BEGIN")) && candidate.contains(QLatin1String("PRIVATE KEY-----")))
        return Reason::privateKey;
    for (const QRegularExpression& token : tokenPatterns())
        if (token.match(candidate).hasMatch())
            return Reason::accessToken;
    if (hasWebToken(candidate))
        return Reason::webToken;
    if (const auto result = cardNumber(candidate))
        return result;
    if (looksLikePassword(candidate))
        return Reason::password;
    return std::nullopt;
}

bool luhn(const QString& digits)
{
    const QList<uint> characters = digits.toUcs4();
    if (characters.size() < 13 || characters.size() > 19)
        return false;
    int sum = 0;
    bool doubled = false;
    for (qsizetype i = characters.size() - 1; i >= 0; --i) {
        int value = QChar::digitValue(char32_t(characters[i]));
        if (value < 0)
            return false;
        if (doubled) {
            value *= 2;
            if (value > 9)
                value -= 9;
        }
        sum += value;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

bool looksLikePassword(const QString& candidate)
{
    // Every character takes at least one code unit: a short text is refused before any other work.
    if (candidate.size() < kPasswordMin)
        return false;
    const auto characters = graphemesUpTo(candidate, kPasswordMax);
    if (!characters || characters->size() < kPasswordMin)
        return false;
    if (std::any_of(candidate.begin(), candidate.end(), [](QChar c) { return TextScan::isWhitespaceOrNewline(c); }))
        return false;
    if (candidate.contains(QLatin1String("://")) || candidate.startsWith(QLatin1Char('#')))
        return false;
    if (candidate.contains(QLatin1Char('@')) && candidate.contains(QLatin1Char('.')))
        return false;

    bool lower = false;
    bool upper = false;
    bool number = false;
    bool symbol = false;
    static const QString symbols = QStringLiteral("!@#$%^&*?~+=<>|");
    for (const QStringView character : *characters) {
        const char32_t c = TextScan::firstCodePoint(character);
        lower = lower || QChar::isLower(c);
        upper = upper || QChar::isUpper(c);
        number = number || QChar::isNumber(c);
        symbol = symbol || (character.size() == 1 && symbols.contains(character[0]));
    }
    if (!lower || !upper || !number || !symbol)
        return false;
    if (fileName().match(candidate).hasMatch())
        return false;
    if (call().match(candidate).hasMatch())
        return false;
    const auto pathLike = std::count_if(candidate.begin(), candidate.end(),
        [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('_'); });
    if (pathLike > 2)
        return false;

    QHash<QStringView, int> counts;
    for (const QStringView character : *characters)
        ++counts[character];
    const double length = double(characters->size());
    double entropy = 0;
    for (const int count : counts) {
        const double p = count / length;
        entropy -= p * std::log2(p);
    }
    return entropy >= kEntropyBar;
}

} // namespace velmo::SensitiveContent
