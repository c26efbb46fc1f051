/*
 * Runs the bubble's text transforms on fixed inputs and compares their exact output. The
 * table-driven test finds each transform by its title in the shared list and applies it, while the
 * size and depth tests call the JSON formatter directly. A transform returns either the new text
 * or an error, and the tests tell a refusal with an empty error from one that carries a message.
 * The last test fixes the order and titles of the list.
 */
#include "preview/BubbleTransforms.h"

#include <gtest/gtest.h>

namespace velmo {

TEST(BubbleTransformsTest, EachTransformOnItsCases)
{
    // An `expected` of nullopt means the transform must refuse the input.
    struct Case {
        const char* transform;
        QString input;
        std::optional<QString> expected;
    };
    // The JSON rows pin the number's spelling (2.50 keeps its zero) and the key order (b stays
    // before a). A bare 42 or a quoted string is refused although it is valid JSON: the outermost
    // value must be an array or object.
    const QList<Case> cases {
        { "Plain", QStringLiteral("  As It Is \n"), QStringLiteral("  As It Is \n") },
        { "Trimmed", QStringLiteral("\n\n  one  \n\n\ttwo\t\n   \n"), QStringLiteral("one\n\ntwo") },
        // Lines ending in CR LF are one line for the split: only the whole is trimmed.
        { "Trimmed", QStringLiteral("  a  \r\n  b  \r\n"), QStringLiteral("a  \r\n  b") },
        { "lowercase", QStringLiteral("ÀB Ç"), QStringLiteral("àb ç") },
        { "UPPERCASE", QStringLiteral("straße"), QStringLiteral("STRASSE") },
        { "Title Case", QStringLiteral("hello wORLD, it's me"), QStringLiteral("Hello World, It's Me") },
        { "JSON", QStringLiteral("{\"url\":\"https:\\/\\/example.org/a\",\"b\":[1,2.50,true,null],\"a\":{}}"),
            QStringLiteral("{\n  \"url\" : \"https://example.org/a\",\n  \"b\" : [\n    1,\n    2.50,\n    true,\n"
                           "    null\n  ],\n  \"a\" : {}\n}") },
        { "JSON", QStringLiteral("[\"tab\\there\", \"\\u00e9\"]"), QStringLiteral("[\n  \"tab\\there\",\n  \"é\"\n]") },
        { "JSON", QStringLiteral("42"), std::nullopt },
        { "JSON", QStringLiteral("\"a quoted string\""), std::nullopt },
        { "JSON", QStringLiteral("not json"), std::nullopt },
        { "JSON", QStringLiteral("{\"a\": 1,}"), std::nullopt },
        { "JSON", QStringLiteral("[1] trailing"), std::nullopt },
        { "JSON", QStringLiteral("[01]"), std::nullopt },
        // Exactly four hex digits after \u; a lone surrogate is written back escaped, a pair stays a pair.
        { "JSON", QStringLiteral("[\"\\u 041\"]"), std::nullopt },
        { "JSON", QStringLiteral("[\"\\u+041\"]"), std::nullopt },
        { "JSON", QStringLiteral("[\"\\u04\"]"), std::nullopt },
        { "JSON", QStringLiteral("[\"\\u0041\\u00E9\"]"), QStringLiteral("[\n  \"A\u00e9\"\n]") },
        { "JSON", QStringLiteral("[\"\\ud800\"]"), QStringLiteral("[\n  \"\\ud800\"\n]") },
        { "JSON", QStringLiteral("[\"a\\udc00b\"]"), QStringLiteral("[\n  \"a\\udc00b\"\n]") },
        { "JSON", QStringLiteral("[\"\\ud83d\\ude00\"]"), QStringLiteral("[\n  \"\U0001F600\"\n]") },
    };
    for (const Case& c : cases) {
        const auto& all = BubbleTransforms::all();
        const auto it = std::find_if(all.cbegin(), all.cend(),
            [&](const BubbleTransforms::Transform& t) { return t.title == QLatin1String(c.transform); });
        // Stops here on an unknown title, since the next line dereferences the iterator.
        ASSERT_NE(it, all.cend()) << c.transform;
        const BubbleTransforms::Outcome result = it->apply(c.input);
        EXPECT_EQ(result ? std::optional(*result) : std::nullopt, c.expected)
            << c.transform << ": " << c.input.toStdString();
        if (!result) {
            EXPECT_EQ(result.error(), QString()) << "text that is no JSON only beeps: " << c.input.toStdString();
        }
    }
}

TEST(BubbleTransformsTest, DeepNestingIsRefusedRatherThanOverflowingTheStack)
{
    // The brackets balance, so the syntax is valid and depth alone is the ground for refusal.
    const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    EXPECT_FALSE(BubbleTransforms::prettyJson(deep));
}

// Indentation grows with depth: a text nested a few hundred levels deep would be written back hundreds of
// times larger. Such a text stops at a bound and says why, while large plain documents still format.
TEST(BubbleTransformsTest, JsonThatWouldGrowPastItsBoundStopsAndSaysSo)
{
    QString nested;
    // About 2 million characters go in. With two spaces per level and up to 500 levels, the output
    // would be near a billion.
    for (int i = 0; i < 2000; ++i)
        nested += QString(500, QLatin1Char('[')) + QString(500, QLatin1Char(']')) + QLatin1Char(',');
    // The final 0 follows the last comma, because a trailing comma would be refused as bad syntax.
    nested = QLatin1Char('[') + nested + QStringLiteral("0]");
    const BubbleTransforms::Outcome grown = BubbleTransforms::prettyJson(nested);
    ASSERT_FALSE(grown);
    EXPECT_EQ(grown.error(), QStringLiteral("This JSON is too large to format."));

    QString wide = QStringLiteral("[");
    // This input is longer than the nested one, about 2.5 million characters, but at two levels
    // deep it only roughly doubles.
    for (int i = 0; i < 200000; ++i)
        wide += QStringLiteral("{\"k\":%1},").arg(i);
    wide += QStringLiteral("0]");
    const BubbleTransforms::Outcome formatted = BubbleTransforms::prettyJson(wide);
    ASSERT_TRUE(formatted);
    // The closing lines show that the output was not cut short.
    EXPECT_TRUE(formatted->endsWith(QStringLiteral("  0\n]")));
}

TEST(BubbleTransformsTest, FooterOrderAndToolTips)
{
    QStringList titles;
    for (const auto& t : BubbleTransforms::all())
        titles.append(t.title);
    EXPECT_EQ(titles,
        QStringList({ QStringLiteral("Plain"), QStringLiteral("Trimmed"), QStringLiteral("lowercase"),
            QStringLiteral("UPPERCASE"), QStringLiteral("Title Case"), QStringLiteral("JSON") }));
    // Index 4 relies on the order checked just above.
    EXPECT_EQ(BubbleTransforms::all().at(4).toolTip, QStringLiteral("Copy as Title Case"));
}

} // namespace velmo
