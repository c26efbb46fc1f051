#include "cards/CodeHighlighter.h"
#include "cards/CardLayout.h"

#include <gtest/gtest.h>

using namespace velmo;
using Token = CodeHighlighter::Token;

namespace {

// The tokens of a text as "kind:text" pieces, which reads like the source in a failure message.
QStringList pieces(const QString& text)
{
    static const char* names[] = { "", "comment", "string", "keyword", "type", "number" };
    QStringList out;
    for (const auto& m : CodeHighlighter::tokens(text))
        out << QString::fromLatin1(names[int(m.token)]) + QLatin1Char(':') + text.mid(m.start, m.length);
    return out;
}

TEST(CodeHighlighter, TokenTable)
{
    struct Case {
        QString text;
        QStringList tokens;
    };
    const Case cases[] = {
        { QString(), {} },
        { QStringLiteral("let x = 3.14 // pi"), { "keyword:let", "number:3.14", "comment:// pi" } },
        // SQL words in any case; the exact list only as written.
        { QStringLiteral("Select a FROM t Index"), { "keyword:Select", "keyword:FROM", "keyword:Index" } },
        { QStringLiteral("IF Self if self"), { "type:IF", "type:Self", "keyword:if", "keyword:self" } },
        { QStringLiteral("None True False"), { "keyword:None", "keyword:True", "keyword:False" } },
        // A single capital is no type name.
        { QStringLiteral("A B Cd"), { "type:Cd" } },
        // Hash comments need a space and no word character, quote or hash before them.
        { QStringLiteral("#include <x>"), {} },
        { QStringLiteral("x#y"), {} },
        { QStringLiteral("# note\ncode"), { "comment:# note" } },
        { QStringLiteral("a # b"), { "comment:# b" } },
        { QStringLiteral("## b"), {} },
        // Numbers are whole words.
        { QStringLiteral("a2 1e5 42"), { "number:42" } },
        // SQL comments need white space after them and nothing word-like before.
        { QStringLiteral("x -- y"), { "comment:-- y" } },
        { QStringLiteral("a--b"), {} },
        // Strings swallow comment markers; comments swallow strings.
        { QStringLiteral("\"// not\" // yes \"no\""), { "string:\"// not\"", "comment:// yes \"no\"" } },
        { QStringLiteral("'it\\'s'"), { "string:'it\\'s'" } },
        { QStringLiteral("`a\nb`"), { "string:`a\nb`" } },
        { QStringLiteral("\"open\nclose\""), {} },
        { QStringLiteral("/* a\n b */ c"), { "comment:/* a\n b */" } },
        { QStringLiteral("<!-- x -->"), { "comment:<!-- x -->" } },
        // \w and \b follow Unicode: a word of accented letters is one word, so its digits are no number.
        { QStringLiteral("é1 ü 7"), { "number:7" } },
        { QStringLiteral("éif ifé"), {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieces(c.text), c.tokens) << c.text.toStdString();
}

TEST(CodeHighlighter, LineHeightsAndLayout)
{
    EXPECT_EQ(CodeHighlighter::lineHeight(10.5), 16);
    EXPECT_EQ(CodeHighlighter::lineHeight(12.5), 19);
    const HighlightedCode card = CodeHighlighter::highlight(QStringLiteral("x"), 1500, 10.5, true);
    EXPECT_EQ(card.lineHeight, 16);
    EXPECT_DOUBLE_EQ(card.headIndent, 1.2 * 10.5);
    const HighlightedCode bubble = CodeHighlighter::highlight(QStringLiteral("x"), 40000, 12.5, false);
    EXPECT_EQ(bubble.headIndent, 0);
    EXPECT_FALSE(bubble.wrap);
    EXPECT_TRUE(CodeHighlighter::highlight(QString(), 1500, 10.5, true).isEmpty());
}

TEST(CodeHighlighter, ColoursEachTokenRange)
{
    const HighlightedCode code = CodeHighlighter::highlight(QStringLiteral("return \"s\""), 1500, 10.5, true);
    ASSERT_EQ(code.formats.size(), 2);
    EXPECT_EQ(code.formats[0].start, 0);
    EXPECT_EQ(code.formats[0].length, 6);
    EXPECT_EQ(code.formats[0].format.foreground().color(), CodeHighlighter::color(Token::Keyword));
    EXPECT_EQ(code.formats[1].format.foreground().color(), CodeHighlighter::color(Token::String));
}

TEST(CodeHighlighter, CutsAtUserPerceivedCharacters)
{
    // 1499 emoji of several code units and one letter with a combining mark make 1500 characters.
    QString text;
    for (int i = 0; i < 1499; ++i)
        text += QStringLiteral("👍🏽");
    text += QStringLiteral("e\u0301");
    text += QStringLiteral("// beyond the cut");
    const HighlightedCode code = CodeHighlighter::highlight(text, 1500, 10.5, true);
    EXPECT_EQ(CardLayout::graphemeCount(code.text), 1500);
    EXPECT_TRUE(code.text.endsWith(QStringLiteral("e\u0301"))); // the mark stays with its letter
    EXPECT_TRUE(code.formats.isEmpty());
}

TEST(CodeHighlighter, CommentOpenedBeforeTheCutIsNotColouredAsOne)
{
    const QString text = QString(1490, QLatin1Char(' ')) + QStringLiteral("x /* comment that closes later */ y");
    const HighlightedCode code = CodeHighlighter::highlight(text, 1500, 10.5, true);
    EXPECT_EQ(code.text.size(), 1500);
    for (const auto& f : code.formats)
        EXPECT_NE(f.format.foreground().color(), CodeHighlighter::color(Token::Comment));
    // The same for a backtick string.
    const QString tick = QString(1495, QLatin1Char(' ')) + QStringLiteral("`abcdefgh`");
    EXPECT_TRUE(CodeHighlighter::highlight(tick, 1500, 10.5, true).formats.isEmpty());
}

} // namespace
