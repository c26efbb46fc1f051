#include "rules/SensitiveContent.h"

#include "model/TextScan.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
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

    // "eyJ" is how `{"` and a letter or underscore begin in base64url: every encoded JSON object whose
    // first key starts with a letter.
    const QRegularExpression& jwt()
    {
        static const QRegularExpression expression
            = compiled(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]{8,}\.eyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\b)"));
        return expression;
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
        QList<QStringView> characters;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype start = 0;
        for (qsizetype next = finder.toNextBoundary(); next != -1 && start < text.size();
             next = finder.toNextBoundary()) {
            if (characters.size() == limit)
                return std::nullopt;
            characters.append(QStringView(text).mid(start, next - start));
            start = next;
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
    if (jwt().match(candidate).hasMatch())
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
