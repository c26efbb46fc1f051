/*
 * Checks that `HtmlText::plainText` turns markup into the text a reader would see, first on small
 * samples, each for one rule, then on very large or badly formed input.
 */
#include "capture/HtmlText.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

TEST(HtmlTextTest, TheTextAReaderSees)
{
    // Blocks, list items and cells are parted by single line breaks, with none at the end, even
    // where closing tags are missing. Of the references to no character, 1114112 is one past the
    // last Unicode code point and D800 is half of a surrogate pair; each gives one replacement
    // character. A `<` before a space or a digit stays text.
    const struct Case {
        const char* name;
        QString html;
        QString text;
    } cases[] = {
        { "inline tags", QStringLiteral("<p>Hello <b>there</b></p>"), QStringLiteral("Hello there") },
        { "paragraphs and line breaks", QStringLiteral("<p>one</p><p>two<br>three</p>"),
            QStringLiteral("one\ntwo\nthree") },
        { "spaces collapse", QStringLiteral("  a \n\t b  "), QStringLiteral("a b") },
        { "preformatted text keeps its spaces", QStringLiteral("<pre>a  b\n c</pre>x"), QStringLiteral("a  b\n c\nx") },
        { "list items and table cells", QStringLiteral("<ul><li>a</li><li>b</li></ul><table><tr><td>1</td><td>2"),
            QStringLiteral("a\nb\n1\n2") },
        { "named and numeric references", QStringLiteral("&lt;a&gt; &amp; &eacute;&#233;&#x1F600;&nbsp;&thetasym;"),
            QStringLiteral("<a> & éé\U0001F600 ϑ") },
        { "references that are none stay text", QStringLiteral("&bogus; & &;x &#xZZ; AT&T"),
            QStringLiteral("&bogus; & &;x &#xZZ; AT&T") },
        { "a reference to no character", QStringLiteral("&#0;&#xD800;&#1114112;"),
            QStringLiteral("\uFFFD\uFFFD\uFFFD") },
        { "scripts, styles, comments and titles hide their text",
            QStringLiteral("<title>T</title><style>p{}</style><script>if (a<b) x()</script><!-- c -->v"),
            QStringLiteral("v") },
        { "a quoted > inside a tag", QStringLiteral("<a title=\"x>y\" href='>'>link</a>"), QStringLiteral("link") },
        { "a < that opens no tag", QStringLiteral("1 < 2 <3"), QStringLiteral("1 < 2 <3") },
        { "a tag cut short", QStringLiteral("text<b class=\"x"), QStringLiteral("text") },
        { "a script without end", QStringLiteral("a<script>b"), QStringLiteral("a") },
        { "a picture alone", QStringLiteral("<img src=\"https://example.org/a.png\">"), QString() },
        { "nothing", QString(), QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HtmlText::plainText(c.html), c.text);
    }
}

// Markup that makes a layout engine's work grow faster than its length (cells that span every row after them,
// tags nested tens of thousands deep, references without end) is read once through.
TEST(HtmlTextTest, HostileMarkupGivesItsText)
{
    const QString rowspans = QStringLiteral("<table>") + QStringLiteral("<tr><td rowspan=\"65535\">x").repeated(2500);
    // Each of the 2500 cells gives `x` and a line break; the last break is chopped off because the
    // result doesn't end in one.
    EXPECT_EQ(HtmlText::plainText(rowspans), QStringLiteral("x\n").repeated(2500).chopped(1));
    const QString nested = QStringLiteral("<b>").repeated(21845) + QStringLiteral("deep");
    EXPECT_EQ(HtmlText::plainText(nested), QStringLiteral("deep"));
    const QString ampersands = QStringLiteral("&").repeated(200000);
    EXPECT_EQ(HtmlText::plainText(ampersands), ampersands);
    // The first `<a ` opens a tag that runs to the only `>`, so the 999 openers after it count as
    // its inside and just `t` remains.
    const QString openers = QStringLiteral("<a ").repeated(1000) + QStringLiteral(">t");
    EXPECT_EQ(HtmlText::plainText(openers), QStringLiteral("t"));
}

} // namespace
