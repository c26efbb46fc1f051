#include "rules/SensitiveContent.h"

#include <gtest/gtest.h>

using namespace velmo;
using Reason = SensitiveContent::Reason;

namespace {
QString repeatTo(const QString& unit, qsizetype length) { return unit.repeated(length / unit.size() + 1).left(length); }

// A 16-digit number starting with `prefix` whose last digit makes the Luhn sum right.
QString withCheckDigit(const QString& prefix15)
{
    for (int d = 0; d <= 9; ++d) {
        const QString candidate = prefix15 + QString::number(d);
        if (SensitiveContent::luhn(candidate))
            return candidate;
    }
    return {};
}
} // namespace

TEST(SensitiveContentTest, ReasonsAndLabels)
{
    const std::pair<Reason, const char*> labels[] = { { Reason::privateKey, "a private key" },
        { Reason::accessToken, "an access token" }, { Reason::webToken, "a web token" },
        { Reason::cardNumber, "a card number" }, { Reason::password, "a password" } };
    for (const auto& [reason, label] : labels) {
        EXPECT_EQ(SensitiveContent::label(reason), QString::fromUtf8(label));
        EXPECT_EQ(SensitiveContent::fromRawValue(SensitiveContent::rawValue(reason)), reason);
    }
    EXPECT_EQ(SensitiveContent::fromRawValue(QStringLiteral("PrivateKey")), std::nullopt);
}

TEST(SensitiveContentTest, ClassifiesEachKind)
{
    const QString alnum = QStringLiteral("aB3dE5gH7jK9mN1pQ3sT5vW7yZ9bC2dF4hJ6kL8");
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::optional<Reason> expected;
    };
    const Case cases[] = {
        { "absent", std::nullopt, std::nullopt },
        { "empty", QString(), std::nullopt },
        { "blank", QStringLiteral(" \n\t "), std::nullopt },
        { "plain prose", QStringLiteral("See you at the station at noon."), std::nullopt },
        // Private keys of any algorithm; a certificate is not one.
        { "rsa key", QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\nMIIEow\n-----END RSA PRIVATE KEY-----"),
            Reason::privateKey },
        { "openssh key", QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbn\n"), Reason::privateKey },
        { "encrypted pkcs8", QStringLiteral("-----BEGIN ENCRYPTED PRIVATE KEY-----"), Reason::privateKey },
        { "certificate", QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIC\n-----END CERTIFICATE-----"), std::nullopt },
        { "lower-case boundary", QStringLiteral("-----begin private key-----"), std::nullopt },
        // Access tokens, alone or inside a longer text.
        { "aws", QStringLiteral("aws_access_key_id = AKIAIOSFODNN7EXAMPLE"), Reason::accessToken },
        { "aws 15", QStringLiteral("AKIAIOSFODNN7EXAMPL"), std::nullopt },
        { "aws 17", QStringLiteral("AKIAIOSFODNN7EXAMPLEX"), std::nullopt },
        { "aws glued", QStringLiteral("xAKIAIOSFODNN7EXAMPLE"), std::nullopt },
        { "github classic", QStringLiteral("export GH_TOKEN=ghp_") + alnum.left(36), Reason::accessToken },
        { "github oauth", QStringLiteral("gho_") + alnum.left(36), Reason::accessToken },
        { "github short", QStringLiteral("ghp_") + alnum.left(35), std::nullopt },
        { "github upper prefix", QStringLiteral("GHP_") + alnum.left(36), std::nullopt },
        { "github glued", QStringLiteral("ghp_") + alnum.left(36) + QStringLiteral("_x"), std::nullopt },
        { "github fine-grained", QStringLiteral("github_pat_") + repeatTo(alnum + QStringLiteral("_"), 82),
            Reason::accessToken },
        { "slack", QStringLiteral("curl -H 'Authorization: Bearer xoxb-1234567890-abcdef'"), Reason::accessToken },
        { "slack upper", QStringLiteral("XOXB-1234567890-abcdef"), std::nullopt },
        { "stripe live", QStringLiteral("sk_live_") + alnum.left(24), Reason::accessToken },
        { "stripe restricted", QStringLiteral("rk_test_") + alnum.left(24), Reason::accessToken },
        { "openai", QStringLiteral("OPENAI_API_KEY=sk-proj-") + alnum.left(40), Reason::accessToken },
        { "anthropic", QStringLiteral("sk-ant-api03-") + alnum.left(40), Reason::accessToken },
        { "google", QStringLiteral("key=AIza") + alnum.left(35), Reason::accessToken },
        { "google 36", QStringLiteral("AIza") + alnum.left(36), std::nullopt },
        { "gitlab", QStringLiteral("glpat-") + alnum.left(20), Reason::accessToken },
        { "npm", QStringLiteral("//registry.npmjs.org/:_authToken=npm_") + alnum.left(36), Reason::accessToken },
        { "npm glued", QStringLiteral("npm_") + alnum.left(36) + QStringLiteral("z"), std::nullopt },
        // Web tokens.
        { "jwt", QStringLiteral("Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.c2lnbmF0dXJlX2hlcmU"),
            Reason::webToken },
        { "dotted, not json", QStringLiteral("abcdefghijkl.mnopqrstuv.wxyzabcdefg"), std::nullopt },
        { "jwt short signature", QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.abc"), std::nullopt },
        { "jwt after a hyphen", QStringLiteral("x-eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.c2lnbmF0dXJl"),
            Reason::webToken },
        { "jwt glued to a word", QStringLiteral("xeyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.c2lnbmF0dXJl"),
            std::nullopt },
        { "jwt after a letter with accent",
            QStringLiteral("\u00e9eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.c2lnbmF0dXJl"), std::nullopt },
        { "jwt signature ending in hyphens", QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.--------"),
            std::nullopt },
        { "jwt signature glued to a letter with accent",
            QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.abcdefgh\u00e9"), std::nullopt },
        { "jwt signature word then hyphen", QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.abcdefgh-"),
            Reason::webToken },
        { "jwt short header", QStringLiteral("eyJhbGciO.eyJzdWIiOiIxMjM0In0.c2lnbmF0dXJl"), std::nullopt },
        // The worst case of the web-token test: a header may start after every hyphen of one long run.
        { "many header starts", QStringLiteral("-eyJ").repeated(16383) + QStringLiteral("."), std::nullopt },
        // Card numbers.
        { "visa spaced", QStringLiteral("4111 1111 1111 1111"), Reason::cardNumber },
        { "visa hyphens", QStringLiteral("4111-1111-1111-1111"), Reason::cardNumber },
        { "mastercard", QStringLiteral(" 5555555555554444\n"), Reason::cardNumber },
        { "amex", QStringLiteral("378282246310005"), Reason::cardNumber },
        { "discover", QStringLiteral("6011111111111117"), Reason::cardNumber },
        { "failed checksum", QStringLiteral("4111 1111 1111 1112"), std::nullopt },
        { "13 digits", QStringLiteral("4222222222222"), std::nullopt },
        { "all equal", QStringLiteral("0000000000000000"), std::nullopt },
        { "prefix 1", withCheckDigit(QStringLiteral("123456789012345")), std::nullopt },
        { "prefix 9", withCheckDigit(QStringLiteral("923456789012345")), std::nullopt },
        { "in a sentence", QStringLiteral("my card 4111 1111 1111 1111"), std::nullopt },
        { "double separator", QStringLiteral("4111  1111 1111 1111"), std::nullopt },
        // Passwords.
        { "ten distinct", QStringLiteral("Ab1!cdEf2@"), Reason::password },
        { "ten, one repeated", QStringLiteral("Ab1!cdEf2A"), std::nullopt },
        { "eleven, one pair", QStringLiteral("Ab1!cdEf2@A"), Reason::password },
        { "nine", QStringLiteral("Ab1!cdEf2"), std::nullopt },
        { "sixty-five", repeatTo(QStringLiteral("Ab1!cdEf2@xyZ#"), 65), std::nullopt },
        { "sixty-four", repeatTo(QStringLiteral("Ab1!cdEf2$xyZ#"), 64), Reason::password },
        { "accented and non-latin", QStringLiteral("Ωmégα4!Кж\u0663x"), Reason::password },
        { "no symbol", QStringLiteral("Ab1xcdEf2yq"), std::nullopt },
        { "no digit", QStringLiteral("Ab!xcdEf?yq"), std::nullopt },
        { "no upper", QStringLiteral("ab1!cdef2@q"), std::nullopt },
        { "no lower", QStringLiteral("AB1!CDEF2@Q"), std::nullopt },
        { "space inside", QStringLiteral("Ab1!cd Ef2@q"), std::nullopt },
        { "url", QStringLiteral("https://Ab1!x.io"), std::nullopt },
        { "hash", QStringLiteral("#Ab1!cdEf2q"), std::nullopt },
        { "email", QStringLiteral("Ab1!cd@Ef2.io"), std::nullopt },
        { "file name", QStringLiteral("Ab1!cdEf2q.tar"), std::nullopt },
        { "call", QStringLiteral("Ab1cdEf(x!y)"), std::nullopt },
        { "three path characters", QStringLiteral("A/b1!c_dE.f2"), std::nullopt },
        { "two path characters", QStringLiteral("A/b1!c_dEf2"), Reason::password },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SensitiveContent::reason(c.text), c.expected) << c.name;
}

TEST(SensitiveContentTest, OnlyTheFirst65536CharactersAreExamined)
{
    const QString key = QStringLiteral("-----BEGIN PRIVATE KEY-----");
    EXPECT_EQ(SensitiveContent::reason(QString(65000, QLatin1Char('x')) + QLatin1Char(' ') + key), Reason::privateKey);
    EXPECT_EQ(SensitiveContent::reason(QString(65536, QLatin1Char('x')) + key), std::nullopt);
}

TEST(SensitiveContentTest, Luhn)
{
    EXPECT_TRUE(SensitiveContent::luhn(QStringLiteral("4111111111111111")));
    EXPECT_TRUE(SensitiveContent::luhn(QStringLiteral("4222222222222")));
    EXPECT_TRUE(SensitiveContent::luhn(QStringLiteral(
        "\u0664\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661")));
    EXPECT_FALSE(SensitiveContent::luhn(QStringLiteral("4111111111111112")));
    EXPECT_FALSE(SensitiveContent::luhn(QStringLiteral("000000000000")));
    EXPECT_FALSE(SensitiveContent::luhn(QStringLiteral("00000000000000000000")));
    EXPECT_FALSE(SensitiveContent::luhn(QStringLiteral("41111111111111x1")));
}
