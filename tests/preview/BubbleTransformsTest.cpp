#include "preview/BubbleTransforms.h"

#include <gtest/gtest.h>

namespace velmo {

TEST(BubbleTransformsTest, EachTransformOnItsCases)
{
    struct Case {
        const char* transform;
        QString input;
        std::optional<QString> expected;
    };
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
    };
    for (const Case& c : cases) {
        const auto& all = BubbleTransforms::all();
        const auto it = std::find_if(all.cbegin(), all.cend(),
            [&](const BubbleTransforms::Transform& t) { return t.title == QLatin1String(c.transform); });
        ASSERT_NE(it, all.cend()) << c.transform;
        EXPECT_EQ(it->apply(c.input), c.expected) << c.transform << ": " << c.input.toStdString();
    }
}

TEST(BubbleTransformsTest, DeepNestingIsRefusedRatherThanOverflowingTheStack)
{
    const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    EXPECT_FALSE(BubbleTransforms::prettyJson(deep));
}

TEST(BubbleTransformsTest, FooterOrderAndToolTips)
{
    QStringList titles;
    for (const auto& t : BubbleTransforms::all())
        titles.append(t.title);
    EXPECT_EQ(titles,
        QStringList({ QStringLiteral("Plain"), QStringLiteral("Trimmed"), QStringLiteral("lowercase"),
            QStringLiteral("UPPERCASE"), QStringLiteral("Title Case"), QStringLiteral("JSON") }));
    EXPECT_EQ(BubbleTransforms::all().at(4).toolTip, QStringLiteral("Copy as Title Case"));
}

} // namespace velmo
