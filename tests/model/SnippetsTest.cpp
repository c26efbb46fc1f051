/*
 * Checks the text rules for snippet abbreviations. Snippets::validate decides which abbreviations
 * may be stored and gives either the trimmed text or a problem, which errorDescription turns into
 * the sentence shown. Snippets::match then looks at typed text and picks the abbreviation it ends
 * with, if any. Both work on user-perceived characters instead of code units, so emoji sequences
 * and combining accents are never split.
 */
#include "model/Snippets.h"

#include <gtest/gtest.h>

using namespace velmo;

TEST(SnippetsTest, ValidateTrimsCountsCharactersAndRefuses)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character
    struct Case {
        QString input;
        std::optional<QString> accepted;
        std::optional<Snippets::Problem> problem;
    };
    // Outer whitespace is trimmed first, then the length must be 2 to 32 characters, then inner
    // whitespace is refused. The order shows in 40 a's plus " b": it breaks two rules and is
    // reported as too long. " x " is one character once trimmed, so it is too short. One family is
    // also too short although it takes 8 UTF-16 units, while two families pass. The no-break space
    // counts as whitespace too.
    const Case cases[] = {
        { QStringLiteral("  ;sig \n"), QStringLiteral(";sig"), {} },
        { QStringLiteral(" x "), {}, Snippets::Problem::tooShort },
        { QStringLiteral("    "), {}, Snippets::Problem::tooShort },
        { QString(32, QLatin1Char('a')), QString(32, QLatin1Char('a')), {} },
        { QString(33, QLatin1Char('a')), {}, Snippets::Problem::tooLong },
        { QString(40, QLatin1Char('a')) + QStringLiteral(" b"), {}, Snippets::Problem::tooLong },
        { QStringLiteral("two words"), {}, Snippets::Problem::whitespace },
        { QStringLiteral("a\tb"), {}, Snippets::Problem::whitespace },
        { QStringLiteral("a\nb"), {}, Snippets::Problem::whitespace },
        { QStringLiteral("a\u00A0b"), {}, Snippets::Problem::whitespace },
        { family + family, family + family, {} },
        { family, {}, Snippets::Problem::tooShort },
        { QStringLiteral("e\u0301e\u0301"), QStringLiteral("e\u0301e\u0301"), {} },
        { QStringLiteral("Ωμέγα"), QStringLiteral("Ωμέγα"), {} },
    };
    for (const Case& c : cases) {
        const auto result = Snippets::validate(c.input);
        if (c.accepted) {
            // The result is dereferenced next, so a refusal has to end the test here.
            ASSERT_TRUE(result.has_value()) << c.input.toStdString();
            EXPECT_EQ(*result, *c.accepted);
        } else {
            // error() may be read only when there is no value, so an accepted input has to stop
            // the test first.
            ASSERT_FALSE(result.has_value()) << c.input.toStdString();
            EXPECT_EQ(result.error(), *c.problem) << c.input.toStdString();
        }
    }
}

TEST(SnippetsTest, MessagesAreShownWordForWord)
{
    EXPECT_EQ(Snippets::errorDescription(Snippets::Problem::tooShort), QStringLiteral("Use at least 2 characters."));
    EXPECT_EQ(Snippets::errorDescription(Snippets::Problem::tooLong), QStringLiteral("Use 32 characters or fewer."));
    EXPECT_EQ(Snippets::errorDescription(Snippets::Problem::whitespace),
        QString::fromUtf8("Shortcuts can\xE2\x80\x99t contain spaces."));
}

TEST(SnippetsTest, MatchTakesTheLongestSuffixAtAWordBoundary)
{
    struct Case {
        QString typed;
        QStringList abbreviations;
        std::optional<QString> expected;
    };
    // An abbreviation that starts with a letter must not follow a letter or digit of any script;
    // an underscore, a hyphen or a line break before it is fine. In "azsig" both candidates end
    // the text, but zsig follows an a and sig follows a z, so nothing matches. The answer is the
    // abbreviation as spelled in the list, not as typed: typing the composed "café" returns the
    // decomposed entry, which lets a caller look it up again.
    const Case cases[] = {
        // Longest wins whatever the order of the list.
        { QStringLiteral("hello abc"), { QStringLiteral("bc"), QStringLiteral("abc") }, QStringLiteral("abc") },
        { QStringLiteral("hello abc"), { QStringLiteral("abc"), QStringLiteral("bc") }, QStringLiteral("abc") },
        // Word boundary before an abbreviation that starts with a letter.
        { QStringLiteral("addr"), { QStringLiteral("addr") }, QStringLiteral("addr") },
        { QStringLiteral("my addr"), { QStringLiteral("addr") }, QStringLiteral("addr") },
        { QStringLiteral("end.addr"), { QStringLiteral("addr") }, QStringLiteral("addr") },
        { QStringLiteral("line\naddr"), { QStringLiteral("addr") }, QStringLiteral("addr") },
        { QStringLiteral("xaddr"), { QStringLiteral("addr") }, std::nullopt },
        { QStringLiteral("9addr"), { QStringLiteral("addr") }, std::nullopt },
        { QStringLiteral("\u00E9addr"), { QStringLiteral("addr") }, std::nullopt },
        { QStringLiteral("\u0663addr"), { QStringLiteral("addr") }, std::nullopt }, // Arabic-Indic digit
        { QStringLiteral("_addr"), { QStringLiteral("addr") }, QStringLiteral("addr") },
        { QStringLiteral("-addr"), { QStringLiteral("addr") }, QStringLiteral("addr") },
        // A refused longer abbreviation lets a shorter one that also ends the text match.
        { QStringLiteral("x;dt"), { QStringLiteral("xdt"), QStringLiteral(";dt") }, QStringLiteral(";dt") },
        { QStringLiteral("zsig"), { QStringLiteral("zsig"), QStringLiteral(";zsig") }, QStringLiteral("zsig") },
        { QStringLiteral("azsig"), { QStringLiteral("zsig"), QStringLiteral("sig") }, std::nullopt },
        { QStringLiteral("a-sig"), { QStringLiteral("a-sig"), QStringLiteral("sig") }, QStringLiteral("a-sig") },
        // Punctuation first: matches right after a letter.
        { QStringLiteral("word;sig"), { QStringLiteral(";sig") }, QStringLiteral(";sig") },
        { QStringLiteral("word/date"), { QStringLiteral("/date") }, QStringLiteral("/date") },
        // Case-sensitive, canonically equivalent.
        { QStringLiteral("ADDR"), { QStringLiteral("addr") }, std::nullopt },
        { QStringLiteral("caf\u00E9"), { QStringLiteral("cafe\u0301") }, QStringLiteral("cafe\u0301") },
        // A combining mark typed after the abbreviation changes its last character.
        { QStringLiteral("addr\u0301"), { QStringLiteral("addr") }, std::nullopt },
        { QStringLiteral("ad"), { QStringLiteral("addr") }, std::nullopt },
        { QStringLiteral("addr"), {}, std::nullopt },
        { QString(), { QStringLiteral("addr") }, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Snippets::match(c.typed, c.abbreviations), c.expected) << c.typed.toStdString();
}
