/*
 * Checks what a set of capture rules decides about a copied clipboard payload: keep it as given,
 * keep it rewritten, or skip it with a reason. Small helpers build text, link and file payloads,
 * each test switches on the rules it needs, and the outcome of apply is compared with a whole
 * expected payload or reason. Other tests call the static helpers for patterns and links directly,
 * or turn the rules into JSON and back. Tests share just the helpers and a constant, so they can
 * run in any order. Most are tables of rows, where a new case is one more row.
 */
#include "rules/CaptureRules.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {
const QString kPlain = QStringLiteral("public.utf8-plain-text");

// The outer braces list the items of the payload and the inner ones the representations of one
// item, so this is one item with a single UTF-8 plain text.
ClipboardPayload textPayload(const QString& text)
{
    return ClipboardPayload({ { Representation { kPlain, text.toUtf8() } } });
}

// One item that holds the same link as plain text and as URL. The HTML beside them is fixed and
// does not contain the link, so comparing whole payloads also shows whether a rule touched a
// representation it should leave alone.
ClipboardPayload linkPayload(const QString& link)
{
    return ClipboardPayload(
        { { Representation { kPlain, link.toUtf8() }, Representation { QStringLiteral("public.url"), link.toUtf8() },
            Representation { QStringLiteral("public.html"), QByteArray("<a>link</a>") } } });
}

// There is no plain text here, so a rule that matches this payload must have read the file URL
// itself.
ClipboardPayload filePayload(const QString& url)
{
    return ClipboardPayload({ { Representation { QStringLiteral("public.file-url"), url.toUtf8() } } });
}

// Folds both outcomes into one string: the reason of a skip, or a null string for a keep. A null
// QString equals an empty one, so tables can write {} for "kept". A skip with an empty reason
// would look like a keep, so tests that must tell them apart use isSkip or isKeep.
QString skipReason(const CaptureRules& rules, const ClipboardPayload& payload)
{
    const auto outcome = rules.apply(payload);
    return outcome.isSkip() ? outcome.reason() : QString();
}
} // namespace

// The payloads are chosen so that a rule switched on by default would show: a code with blanks
// around it, a link with a tracking parameter, a file, and a payload with no items at all.
TEST(CaptureRulesTest, WithNothingOnEveryPayloadIsKeptAsGiven)
{
    const CaptureRules rules;
    for (const ClipboardPayload& payload :
        { textPayload(QStringLiteral("  123456 \n")), linkPayload(QStringLiteral("https://a.example/?utm_source=x")),
            filePayload(QStringLiteral("file:///tmp/a.txt")), ClipboardPayload() })
        EXPECT_EQ(rules.apply(payload), CaptureRules::Outcome::keep(payload));
}

TEST(CaptureRulesTest, OneTimeCodes)
{
    CaptureRules rules;
    rules.skipOneTimeCodes = true;
    // This pattern also matches most of the texts below. A code must still report "one-time code",
    // which proves that the code check comes before the patterns.
    rules.skipPatterns = { QStringLiteral("123") };
    struct Case {
        const char* text;
        bool skipped;
    };
    // Accepted are six to eight digits in one run, or three and three with a single blank or
    // hyphen between them. One to three capital letters and a hyphen may stand in front, and
    // blanks around the whole are ignored. So "ABC-123 456" is a code, while "1234 5678" (groups
    // of four), "123  456" (two blanks) and "g-123456" (small letter) are not.
    const Case cases[] = {
        { "123456", true },
        { "1234567", true },
        { "12345678", true },
        { "  482913\n", true },
        { "123 456", true },
        { "123-456", true },
        { "G-123456", true },
        { "AB-123456", true },
        { "ABC-123 456", true },
        { "ABC-123-456", true },
        { "\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6", true }, // Arabic-Indic digits are decimal digits
        { "12345", false },
        { "123456789", false },
        { "1234 5678", false },
        { "a-123456", false },
        { "ABCD-123456", false },
        { "123  456", false },
        { "g-123456", false },
    };
    for (const Case& c : cases) {
        const QString reason = skipReason(rules, textPayload(QString::fromUtf8(c.text)));
        // Texts that are not codes are checked for a different reason, not for being kept:
        // "12345", for example, is still skipped, by the pattern "123".
        if (c.skipped)
            EXPECT_EQ(reason, QStringLiteral("one-time code")) << c.text;
        else
            EXPECT_NE(reason, QStringLiteral("one-time code")) << c.text;
    }
    // Links and files are never taken for codes.
    rules.skipPatterns.clear();
    // The patterns had to be cleared first, because "123" occurs in both addresses and patterns do
    // apply to links and files.
    EXPECT_TRUE(rules.apply(linkPayload(QStringLiteral("https://a.example/123456"))).isKeep());
    EXPECT_TRUE(rules.apply(filePayload(QStringLiteral("file:///tmp/123456"))).isKeep());
}

// Plain patterns are found anywhere in the text, whatever the case or accents, and "straße" also
// finds "STRASSE". A pattern with something between two slashes is a regular expression, which
// ignores case too: "/^acct-\d+$/" matches "ACCT-42", but its anchors reject "my acct-42".
TEST(CaptureRulesTest, SkipPatternsPlainAndRegular)
{
    struct Case {
        QStringList patterns;
        QString text;
        QString reason; // empty: kept
    };
    // The reason quotes the entry exactly as it was written, with its blanks and slashes, so the
    // entry " Cafe " gives a reason with both blanks inside the quotes.
    const QString quoteOpen = QStringLiteral("matches \u201C");
    const QString quoteClose = QStringLiteral("\u201D");
    // In "idée" the é must count as a letter: if it ended the word, \bid\b would match there. The
    // text "([ text" shows that a broken expression does not fall back to a plain search. In the
    // last row "a" stands earlier in the text, yet "b" is reported, because the order of the list
    // decides.
    const Case cases[] = {
        { { QStringLiteral(" Cafe ") }, QStringLiteral("my CAFÉ order"),
            quoteOpen + QStringLiteral(" Cafe ") + quoteClose },
        { { QStringLiteral("crème") }, QStringLiteral("CREME brulee"),
            quoteOpen + QStringLiteral("crème") + quoteClose },
        { { QStringLiteral("straße") }, QStringLiteral("STRASSE 5"),
            quoteOpen + QStringLiteral("straße") + quoteClose },
        { { QStringLiteral("secret") }, QStringLiteral("nothing here"), {} },
        { { QStringLiteral("/^acct-\\d+$/") }, QStringLiteral("ACCT-42"),
            quoteOpen + QStringLiteral("/^acct-\\d+$/") + quoteClose },
        { { QStringLiteral("/^acct-\\d+$/") }, QStringLiteral("my acct-42"), {} },
        { { QStringLiteral("/\\bid\\b/") }, QStringLiteral("the id here"),
            quoteOpen + QStringLiteral("/\\bid\\b/") + quoteClose },
        { { QStringLiteral("/\\bid\\b/") }, QStringLiteral("idée"), {} },
        // One or two slashes are plain texts.
        { { QStringLiteral("/") }, QStringLiteral("a/b"), quoteOpen + QStringLiteral("/") + quoteClose },
        { { QStringLiteral("//") }, QStringLiteral("https://x"), quoteOpen + QStringLiteral("//") + quoteClose },
        { { QStringLiteral("//") }, QStringLiteral("a/b"), {} },
        // Invalid and blank entries are passed over; a later entry still skips.
        { { QStringLiteral("/([/"), QStringLiteral("   "), QStringLiteral("\t"), QStringLiteral("later") },
            QStringLiteral("much later"), quoteOpen + QStringLiteral("later") + quoteClose },
        { { QStringLiteral("/([/") }, QStringLiteral("([ text"), {} },
        // The first matching entry names the reason.
        { { QStringLiteral("b"), QStringLiteral("a") }, QStringLiteral("ab"),
            quoteOpen + QStringLiteral("b") + quoteClose },
    };
    for (const Case& c : cases) {
        // Fresh rules for each row, so that no pattern carries over from the row before.
        CaptureRules rules;
        rules.skipPatterns = c.patterns;
        EXPECT_EQ(skipReason(rules, textPayload(c.text)), c.reason) << c.text.toStdString();
    }
}

TEST(CaptureRulesTest, PatternsApplyToLinksAndFilesButNotToBlankText)
{
    CaptureRules rules;
    // The two expressions would match blank text, one as it stands and the other once it is
    // trimmed to nothing. The blank payload below is kept all the same, so patterns are not tried
    // on it.
    rules.skipPatterns = { QStringLiteral("example"), QStringLiteral("/^\\s+$/"), QStringLiteral("/^$/") };
    EXPECT_TRUE(rules.apply(linkPayload(QStringLiteral("https://example.com/"))).isSkip());
    EXPECT_TRUE(rules.apply(filePayload(QStringLiteral("file:///home/me/example.txt"))).isSkip());
    EXPECT_TRUE(rules.apply(textPayload(QStringLiteral(" \n\t "))).isKeep());

    rules.skipOneTimeCodes = true;
    rules.skipPatterns = { QStringLiteral("123") };
    // Both rules apply to this text; the code check wins and names the reason.
    EXPECT_EQ(skipReason(rules, textPayload(QStringLiteral("123456"))), QStringLiteral("one-time code"));
}

TEST(CaptureRulesTest, PatternsSeeOnlyTheFirst65536Characters)
{
    // Each "é" is two code units but one character, so the window is counted in characters.
    const QString accented = QStringLiteral("e\u0301");
    struct Case {
        // With 65530 characters before it, the six-letter needle ends at 65536 and just fits. With
        // 65531 its last letter is character 65537 and falls outside.
        qsizetype before; // characters before the six-letter "needle"
        bool skipped;
    };
    // Counted in code units, 65530 accented letters would already take 131060, far past the limit,
    // so the first row passes only if whole characters are counted. The filling after the needle
    // makes each text 70006 characters long, which puts its end beyond the window in every row.
    for (const Case c : { Case { 65530, true }, Case { 65531, false }, Case { 69000, false } }) {
        const QString text
            = accented.repeated(c.before) + QStringLiteral("needle") + accented.repeated(70000 - c.before);
        // Both kinds of pattern must keep to the same window.
        for (const QString& pattern : { QStringLiteral("NEEDLE"), QStringLiteral("/needle/") }) {
            CaptureRules rules;
            rules.skipPatterns = { pattern };
            EXPECT_EQ(rules.apply(textPayload(text)).isSkip(), c.skipped) << c.before << pattern.toStdString();
        }
    }
}

TEST(CaptureRulesTest, RunawayPatternsCountAsNoMatch)
{
    // Patterns whose matching would take exponential or quadratic time over a long text stop at their
    // budget; the copy is then judged by the next pattern.
    const QString as = QString(30, QLatin1Char('a')) + QLatin1Char('!');
    // \w+ takes the long run and finds the "@", but the blank after it ends the attempt. Starting
    // again at each of the 60000 letters makes the work grow with the square of the length. The
    // text is 60003 characters long, so it fits whole into the window that patterns see.
    const QString long_ = QString(60000, QLatin1Char('a')) + QStringLiteral("@ x");
    struct Case {
        QString pattern;
        QString text;
    };
    const Case cases[] = {
        { QStringLiteral("/(a+)+$/"), as },
        { QStringLiteral("/(a|aa)+$/"), as },
        { QStringLiteral("/(.*a){20}$/"), as },
        { QStringLiteral("/\\w+@\\w+/"), long_ },
        { QStringLiteral("/(?:a*)*b/"), QString(65536, QLatin1Char('a')) },
    };
    for (const Case& c : cases) {
        CaptureRules rules;
        rules.skipPatterns = { c.pattern };
        // None of the expressions truly matches its text, so stopping early still gives the right
        // answer here.
        EXPECT_TRUE(rules.apply(textPayload(c.text)).isKeep()) << c.pattern.toStdString();
        // Each text contains "aaa", and the runaway pattern stays first in the list. The skip
        // below therefore proves that giving up on one pattern does not end the search through the
        // rest.
        rules.skipPatterns.append(QStringLiteral("aaa"));
        EXPECT_EQ(skipReason(rules, textPayload(c.text)), QStringLiteral("matches \u201Caaa\u201D"));
    }
}

TEST(CaptureRulesTest, StoredExpressionsThatDoNotCompileNeverMatch)
{
    // Rules written by hand or by an older program may hold such texts: each is passed over, never an error.
    for (const char* pattern : { "/[a-/", "/(/", "/a{2,1}/", "/\\/" }) {
        CaptureRules rules;
        rules.skipPatterns = { QString::fromUtf8(pattern) };
        // The text contains each broken expression both bare and with its slashes, so treating a
        // failed expression as plain text would cause a skip and be noticed.
        const QString text = QStringLiteral("[a- ( a{2,1} \\ ") + QString::fromUtf8(pattern);
        EXPECT_TRUE(rules.apply(textPayload(text)).isKeep()) << pattern;
        // This entry has no slashes, so it is plain text, and it is found inside "a{2,1}".
        rules.skipPatterns.append(QStringLiteral("a{2"));
        EXPECT_EQ(skipReason(rules, textPayload(text)), QStringLiteral("matches \u201Ca{2\u201D")) << pattern;
    }
}

// What a settings page may ask before it adds a pattern: valid exactly when the pattern can take effect, as
// the rules read and compile it (their engine, their options, their length count).
TEST(CaptureRulesTest, APatternIsValidExactlyWhenItCanMatch)
{
    // Validity and expression are separate answers: "/[a-/" is not valid, yet its expression "[a-"
    // is still reported. The expression is nullopt when the pattern is read as plain text. Blanks
    // around the slashes are dropped, so " \t/ab+c/ " gives "ab+c".
    const struct {
        QString pattern;
        bool valid;
        std::optional<QString> expression;
    } cases[] = {
        { QStringLiteral("plain words"), true, std::nullopt },
        { QStringLiteral(" \t/ab+c/ "), true, QStringLiteral("ab+c") },
        { QStringLiteral("/[a-/"), false, QStringLiteral("[a-") },
        { QStringLiteral("//"), true, std::nullopt },
        { QStringLiteral("/\u0301/"), true, std::nullopt }, // two characters a reader sees: matched as text
        // Compiles alone, but not with the work counting every rule runs with: it could never match.
        { QStringLiteral("/(a|b|c|d|e|f|g|h){1000}/"), false, QStringLiteral("(a|b|c|d|e|f|g|h){1000}") },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureRules::patternIsValid(c.pattern), c.valid) << c.pattern.toStdString();
        EXPECT_EQ(CaptureRules::patternExpression(c.pattern), c.expression) << c.pattern.toStdString();
        // Ties the answer to what the rules do: an expression called invalid must skip nothing,
        // even in a text that contains "[a-" literally.
        if (c.expression && !c.valid) {
            CaptureRules rules;
            rules.skipPatterns = { c.pattern };
            EXPECT_TRUE(rules.apply(textPayload(QStringLiteral("abcabc [a-"))).isKeep()) << c.pattern.toStdString();
        }
    }
}

TEST(CaptureRulesTest, CleanUrlRemovesTrackingParameters)
{
    for (const QString& name : CaptureRules::trackingParameters()) {
        // Names are matched whatever their case. The parameter stands between two others, so its
        // removal must leave exactly one "&" and keep both neighbours in order, along with the
        // fragment.
        for (const QString& spelled : { name, name.toUpper() }) {
            const QString link = QStringLiteral("https://shop.example/p?a=1&") + spelled + QStringLiteral("=x&b=2#top");
            EXPECT_EQ(CaptureRules::cleanURL(link), QStringLiteral("https://shop.example/p?a=1&b=2#top"))
                << spelled.toStdString();
        }
    }
    // The loop above walks the list itself and would still pass if a name were lost from it. The
    // fixed count catches that, and must be changed together with the list.
    EXPECT_EQ(CaptureRules::trackingParameters().size(), 35);

    struct Case {
        QString link;
        // The same text comes back when the link has parameters but none to remove; nullopt means
        // there was no parameter to look at, or no link.
        std::optional<QString> cleaned;
    };
    const Case cases[] = {
        { QStringLiteral("https://a.example/?UTM_Whatever=1&keep=2"), QStringLiteral("https://a.example/?keep=2") },
        { QStringLiteral("https://a.example/x?utm_source=a&fbclid=b"), QStringLiteral("https://a.example/x") },
        { QStringLiteral("https://a.example/x?utm_source=a#frag"), QStringLiteral("https://a.example/x#frag") },
        { QStringLiteral("https://a.example/x?z=1&utm_medium=m&y=2&gclid=g&x=3"),
            QStringLiteral("https://a.example/x?z=1&y=2&x=3") },
        { QStringLiteral("https://youtu.be/abc?si=XYZ&t=42"), QStringLiteral("https://youtu.be/abc?t=42") },
        { QStringLiteral("https://www.youtube.com/watch?v=1&si=2"),
            QStringLiteral("https://www.youtube.com/watch?v=1") },
        { QStringLiteral("https://YouTube.com/watch?v=1&si=2"), QStringLiteral("https://YouTube.com/watch?v=1") },
        { QStringLiteral("https://music.youtube.com/watch?v=1&si=2"),
            QStringLiteral("https://music.youtube.com/watch?v=1") },
        { QStringLiteral("https://open.spotify.com/track/1?si=abc"),
            QStringLiteral("https://open.spotify.com/track/1") },
        { QStringLiteral("https://m.youtube.com/watch?v=1&si=2"),
            QStringLiteral("https://m.youtube.com/watch?v=1&si=2") },
        { QStringLiteral("https://example.com/?si=2"), QStringLiteral("https://example.com/?si=2") },
        // Nothing to remove: the very text, with its own spelling of escapes and host.
        { QStringLiteral("https://Example.COM/%7euser/a%20b?q=%41&x=1#f"),
            QStringLiteral("https://Example.COM/%7euser/a%20b?q=%41&x=1#f") },
        // A percent-encoded name is compared as written.
        { QStringLiteral("https://a.example/?utm%5Fsource=1"), QStringLiteral("https://a.example/?utm%5Fsource=1") },
        { QStringLiteral("https://a.example/?"), std::nullopt },
        { QStringLiteral("https://a.example/path"), std::nullopt },
        { QStringLiteral("https://a.example/#x?utm_source=1"), std::nullopt },
        { QStringLiteral("not a link ?utm_source=1"), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureRules::cleanURL(c.link), c.cleaned) << c.link.toStdString();
}

TEST(CaptureRulesTest, LinkCleaningRewritesOnlyTheTextAndUrlRepresentations)
{
    CaptureRules rules;
    rules.cleanLinks = true;
    // The blanks around the link go as well when it is cleaned, in both the text and the URL.
    const auto outcome = rules.apply(linkPayload(QStringLiteral(" https://a.example/?id=7&utm_campaign=z ")));
    ASSERT_TRUE(outcome.isKeep());
    EXPECT_EQ(outcome.payload(), linkPayload(QStringLiteral("https://a.example/?id=7")));

    // A link with nothing to remove must come through equal to what was given.
    const ClipboardPayload clean = linkPayload(QStringLiteral("https://a.example/?id=7"));
    EXPECT_EQ(rules.apply(clean), CaptureRules::Outcome::keep(clean));
}

TEST(CaptureRulesTest, TrimmingOnlyPlainTextAndOnlyValidUtf8)
{
    CaptureRules rules;
    rules.trimWhitespace = true;
    // The bytes FF and FE cannot occur in UTF-8. Decoding and encoding this text again would
    // replace them, so it has to be kept byte for byte, blanks included.
    const QByteArray invalid("\xff\xfe  bad ");
    // The length is given because the text contains zero bytes; without it the array would end
    // after the first byte. It reads as a blank and "a" in little-endian UTF-16, so trimming it by
    // mistake would show.
    const QByteArray utf16("\x20\x00\x61\x00", 4);
    struct Case {
        const char* name;
        ClipboardPayload given;
        ClipboardPayload kept;
    };
    // Rich text in the same item stops the trimming, while UTF-16 text does not. Items are judged
    // one by one: " a " becomes "a" although the next item holds invalid bytes. Blank text is kept
    // whole rather than trimmed to nothing.
    const Case cases[] = {
        { "plain", textPayload(QStringLiteral("  hello\n")), textPayload(QStringLiteral("hello")) },
        { "rich text beside",
            ClipboardPayload({ { Representation { kPlain, "  hello\n" },
                Representation { QStringLiteral("public.rtf"), "{\\rtf1 hello}" } } }),
            ClipboardPayload({ { Representation { kPlain, "  hello\n" },
                Representation { QStringLiteral("public.rtf"), "{\\rtf1 hello}" } } }) },
        { "utf-16 kept, invalid utf-8 kept",
            ClipboardPayload({ { Representation { kPlain, " a " },
                                   Representation { QStringLiteral("public.utf16-plain-text"), utf16 } },
                { Representation { kPlain, invalid } } }),
            ClipboardPayload({ { Representation { kPlain, "a" },
                                   Representation { QStringLiteral("public.utf16-plain-text"), utf16 } },
                { Representation { kPlain, invalid } } }) },
        { "only invalid utf-8", ClipboardPayload({ { Representation { kPlain, invalid } } }),
            ClipboardPayload({ { Representation { kPlain, invalid } } }) },
        { "blank", textPayload(QStringLiteral(" \n ")), textPayload(QStringLiteral(" \n ")) },
        { "already trimmed", textPayload(QStringLiteral("x y")), textPayload(QStringLiteral("x y")) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules.apply(c.given), CaptureRules::Outcome::keep(c.kept)) << c.name;

    // Links are cleaned, never trimmed.
    const ClipboardPayload link = linkPayload(QStringLiteral(" https://a.example/x "));
    EXPECT_EQ(rules.apply(link), CaptureRules::Outcome::keep(link));
}

TEST(CaptureRulesTest, RetentionTakesTheSmallerLifetimeAndAutoPinKeepsOrder)
{
    CaptureRules rules;
    // Lifetimes are given in minutes and come out in seconds. The app listed twice gets min(60,
    // 15) * 60 = 900, wherever the smaller entry stands in the list.
    rules.appRetention = { { QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC"), 60 },
        { QStringLiteral("firefox"), QStringLiteral("Firefox"), 1440 },
        { QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC"), 15 },
        { QStringLiteral("huge"), QStringLiteral("Huge"), std::numeric_limits<qint64>::max() } };
    const auto policy = rules.retentionPolicy();
    EXPECT_EQ(policy.value(QStringLiteral("org.keepassxc.KeePassXC")), 900.0);
    EXPECT_EQ(policy.value(QStringLiteral("firefox")), 86400.0);
    // The largest qint64 is about 9.22e18, and times 60 that is about 5.5e20. This is beyond
    // qint64, so the multiplication must be done in floating point.
    EXPECT_GT(policy.value(QStringLiteral("huge")), 5e20);

    rules.autoPin = { { QStringLiteral("code"), QStringLiteral("Code"), QStringLiteral("B1") },
        { QStringLiteral("firefox"), QStringLiteral("Firefox"), QStringLiteral("B9") },
        { QStringLiteral("code"), QStringLiteral("Code"), QStringLiteral("B2") } };
    // Another app's rule stands between the two, and the boards still come in the order of the
    // rules.
    EXPECT_EQ(rules.pinboards(QStringLiteral("code")), (QStringList { QStringLiteral("B1"), QStringLiteral("B2") }));
    // "Code" is the display name; the lookup goes by the source ID and respects case.
    EXPECT_EQ(rules.pinboards(QStringLiteral("Code")), QStringList());
    EXPECT_EQ(rules.pinboards(QStringLiteral("gimp")), QStringList());
    // The ID joins source and board, so two rules for the same app but different boards have
    // different IDs.
    EXPECT_EQ(rules.autoPin[0].id(), QStringLiteral("code\u2192B1"));
}

TEST(CaptureRulesTest, JsonRoundTripAndStrictDecoding)
{
    CaptureRules rules;
    rules.cleanLinks = true;
    rules.skipPatterns = { QStringLiteral(" /a+/ "), QStringLiteral("x") };
    rules.appRetention = { { QStringLiteral("a"), QStringLiteral("A"), 5 } };
    rules.autoPin = { { QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("board") } };
    // decode returns an optional, and an empty one never equals a value, so a failed decode fails
    // here too. The blanks around the first pattern must survive the trip.
    EXPECT_EQ(CaptureRules::decode(rules.encode()), rules);

    // The unknown key "extra" is ignored, so added keys do not make the rules unreadable.
    const QByteArray full = R"({"cleanLinks":true,"trimWhitespace":false,"skipOneTimeCodes":false,"skipPatterns":[],)"
                            R"("appRetention":[{"sourceID":"a","name":"A","minutes":5}],"autoPin":[],"extra":1})";
    ASSERT_TRUE(CaptureRules::decode(full).has_value());
    EXPECT_TRUE(CaptureRules::decode(full)->cleanLinks);

    // One wrong field rejects the whole text; no default is put in its place. The rows cover a
    // missing key, a string or number for a boolean, wrong types inside lists, and minutes that
    // are missing, fractional or, like 1e30, too large for qint64. The last rows are a list at the
    // top level, text that is not JSON, and empty input.
    const char* broken[] = {
        R"({"cleanLinks":true,"trimWhitespace":false,"skipOneTimeCodes":false,"skipPatterns":[],"appRetention":[]})",
        R"({"cleanLinks":"yes","trimWhitespace":false,"skipOneTimeCodes":false,"skipPatterns":[],"appRetention":[],"autoPin":[]})",
        R"({"cleanLinks":1,"trimWhitespace":false,"skipOneTimeCodes":false,"skipPatterns":[],"appRetention":[],"autoPin":[]})",
        R"({"cleanLinks":true,"trimWhitespace":false,"skipOneTimeCodes":false,"skipPatterns":[1],"appRetention":[],"autoPin":[]})",
        R"({"cleanLinks":true,"trimWhitespace":false,"skipOneTimeCodes":false,"skipPatterns":[],"appRetention":[{"sourceID":"a","name":"A"}],"autoPin":[]})",
        R"({"cleanLinks":true,"trimWhitespace":false,"skipOneTimeCodes":false,"skipPatterns":[],"appRetention":[{"sourceID":"a","name":"A","minutes":1.5}],"autoPin":[]})",
        R"({"cleanLinks":true,"trimWhitespace":false,"skipOneTimeCodes":false,"skipPatterns":[],"appRetention":[{"sourceID":"a","name":"A","minutes":1e30}],"autoPin":[]})",
        R"({"cleanLinks":true,"trimWhitespace":false,"skipOneTimeCodes":false,"skipPatterns":[],"appRetention":[],"autoPin":[{"sourceID":"a","name":"A","boardID":3}]})",
        R"({"cleanLinks":true,"trimWhitespace":false,"skipOneTimeCodes":false,"skipPatterns":"x","appRetention":[],"autoPin":[]})",
        R"([1,2])",
        "not json",
        "",
    };
    for (const char* json : broken)
        EXPECT_FALSE(CaptureRules::decode(json).has_value()) << json;
}
