// The page metadata parser on small pages written for each rule: sources and their order, case, cleaning,
// references, addresses, icons, character sets, unterminated tags, and the tag and byte windows.
#include "web/PageMetadata.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QUrl pageMetadataBase(QStringLiteral("https://news.example.com/articles/today.html"));

PageMetadata::Parsed pageMetadataParse(const QString& html) { return PageMetadata::parse(html, pageMetadataBase); }

} // namespace

// Each row is parsed as a page of its own, and an empty expected title stands for no title found.
// The order is that of the sources, not of the page: og:title, then twitter:title, then the title
// tag, with an empty value counting as absent.
TEST(PageMetadataTest, titleComesFromItsSourcesInOrder)
{
    const struct {
        const char* name;
        const char* html;
        const char* title;
    } cases[] = {
        { "og first",
            R"h(<meta property="og:title" content="Open"><meta name="twitter:title" content="Bird"><title>Tag</title>)h",
            "Open" },
        { "title tag, cleaned", "<html><head><title>\n  A   page\ttitle \n</title></head>", "A page title" },
        { "empty og gives way", R"h(<meta property="og:title" content=""><meta name="twitter:title" content="Bird">)h",
            "Bird" },
        { "first of two wins", R"h(<meta property="og:title" content="One"><meta property="og:title" content="Two">)h",
            "One" },
        { "upper-case attribute, key and tag", R"h(<META PROPERTY="OG:TITLE" CONTENT="Shouted"><TITLE>t</TITLE>)h",
            "Shouted" },
        { "upper-case title tag", "<TITLE>Loud</TiTlE>", "Loud" },
        { "single quotes and bare values", "<meta property='og:title' content=Bare>", "Bare" },
        { "name, then itemprop", R"h(<meta itemprop="og:title" content="Item">)h", "Item" },
        { "a tag named metadata is no meta", R"h(<metadata property="og:title" content="No"><title>Yes</title>)h",
            "Yes" },
        { "unterminated title", "<title>never closed", "" },
        { "title closed too late", "<title>x", "" }, // filled in below with 4,096 bytes before the closing tag
    };
    for (const auto& c : cases) {
        QString html = QString::fromUtf8(c.html);
        // The row is found by its name, so renaming it would leave just "<title>x", which passes
        // as another unterminated title. With the x, 4,097 characters stand before this closing
        // tag. In the check after the loop, 4,088 characters and the 8 of the closing tag make
        // exactly 4,096, and the title is found, then cut to 200.
        if (QLatin1String(c.name) == QLatin1String("title closed too late"))
            html += QString(4096, u'y') + QStringLiteral("</title>");
        EXPECT_EQ(pageMetadataParse(html).title, QString::fromUtf8(c.title)) << c.name;
    }
    // A title whose closing tag starts within the window is found.
    EXPECT_EQ(pageMetadataParse(QStringLiteral("<title>") + QString(4088, u'z') + QStringLiteral("</title>")).title,
        QString(200, u'z'));
}

TEST(PageMetadataTest, anUnterminatedTagIsSkippedAndScanningGoesOn)
{
    // The first tag has no closing quote and no > of its own. The 5,000 spaces keep those of the
    // second tag too far away to be taken for them; otherwise the two tags would be read as one
    // and "found" would be lost.
    const QString html = QStringLiteral(R"h(<meta property="og:title" content="lost)h") + QString(5000, u' ')
        + QStringLiteral(R"h(<meta property="og:title" content="found">)h");
    EXPECT_EQ(pageMetadataParse(html).title, QStringLiteral("found"));
    // The ranges are counted directly because an empty title from parse() could not tell a skipped
    // tag from one that was read and gave nothing.
    EXPECT_EQ(PageMetadata::tagRanges("meta", "<meta", 10).size(), 0);
    EXPECT_EQ(PageMetadata::tagRanges("meta", "<meta content=x", 10).size(), 0);
    // A slash straight after the name ends the name, so this counts as a meta tag, whereas the d
    // in "<metadata" makes a different tag.
    EXPECT_EQ(PageMetadata::tagRanges("meta", "<meta/>", 10).size(), 1);
}

TEST(PageMetadataTest, textsAreCleanedAndCapped)
{
    // Each text is longer than its own limit: 250 characters are cut to 200 for the title, and 100
    // to 80 for the site name.
    const QString longTitle = QString(250, u'a');
    const auto parsed = pageMetadataParse(QStringLiteral("<meta property=\"og:title\" content=\"") + longTitle
        + QStringLiteral("\"><meta name=\"description\" content=\"  line one\n\n   line   two  &lt;b&gt;bold&lt;/b&gt; "
                         "end \"><meta property=\"og:site_name\" content=\"")
        + QString(100, u's') + QStringLiteral("\">"));
    EXPECT_EQ(parsed.title, QString(200, u'a'));
    // References are decoded before tags are removed: &lt;b&gt;bold&lt;/b&gt; first becomes a bold
    // element and then just its text. In the other order the tags would show up in the summary.
    // Runs of spaces and line breaks shrink to one space, and none is left at the ends.
    EXPECT_EQ(parsed.summary, QStringLiteral("line one line two bold end"));
    EXPECT_EQ(parsed.site, QString(80, u's'));
    // Characters are counted as the reader sees them: a flag is one.
    const QString flags = QString::fromUtf8("\U0001F1EB\U0001F1F7").repeated(3);
    // Each flag is two code points and four UTF-16 units, so a limit of 2 keeps 8 of the 12 units.
    // Cutting by units or code points would leave one flag or half of one.
    EXPECT_EQ(PageMetadata::clean(flags, 2), QString::fromUtf8("\U0001F1EB\U0001F1F7").repeated(2));
    // Escaped markup is text and stays; controls and bidi overrides go, a joined emoji stays whole.
    EXPECT_EQ(
        PageMetadata::clean(QStringLiteral("Use &amp;lt;b&amp;gt; here"), 200), QStringLiteral("Use &lt;b&gt; here"));
    // The NUL and the bell vanish without leaving a space, so Pay and Pal join, unlike the tabs
    // and line breaks in the title cases, which become spaces. The zero-width joiner U+200D is
    // also invisible but has to survive, or the last emoji would fall apart into two.
    const QString hostile = QStringLiteral("Pay") + QChar(0)
        + QStringLiteral("Pal \u202Egnp.exe\u202C \u2066x\u2069\u0007") + QStringLiteral("\U0001F469\u200D\U0001F4BB");
    EXPECT_EQ(PageMetadata::clean(hostile, 200), QStringLiteral("PayPal gnp.exe x\U0001F469\u200D\U0001F4BB"));
}

TEST(PageMetadataTest, characterReferences)
{
    // Rows with equal sides are inputs that must come back as written. 0xD800 is 55296, a
    // surrogate and no character by itself; 0x110000 is 1114112, one past the last code point.
    // 0xFFFFFFFFFF needs 40 bits, so a parser that lets the number wrap could turn it into some
    // valid character. In "&&lt;" the first ampersand is plain text, and reading resumes at the
    // very next character.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "a &amp; b", "a & b" },
        { "&lt;&gt;&quot;&#39;&apos;&#x27;", "<>\"'''" },
        { "no&nbsp;break", "no break" },
        { "&ndash;&mdash;&hellip;", "\u2013\u2014\u2026" },
        { "&#8211;", "\u2013" },
        { "&#x1F600;", "\U0001F600" },
        { "&#X41;", "&#X41;" }, // an upper-case X is no hexadecimal reference
        { "&#xD800;", "&#xD800;" },
        { "&#55296;", "&#55296;" },
        { "&#x110000;", "&#x110000;" },
        { "&#1114112;", "&#1114112;" },
        { "&#xFFFFFFFFFF;", "&#xFFFFFFFFFF;" },
        { "&#12a;", "&#12a;" },
        { "&#65;&#66;&#x43;", "ABC" },
        { "&unknown; & plain", "&unknown; & plain" },
        { "no references", "no references" },
        // One pass: what a reference gives is text, never a reference again.
        { "&amp;lt;b&amp;gt;", "&lt;b&gt;" },
        { "&amp;amp;", "&amp;" },
        { "&amp;#65;", "&#65;" },
        { "&&lt;", "&<" },
        { "tail &", "tail &" },
    };
    // decodeEntities() is called without clean(), which would also remove tags and join white
    // space and so hide what the decoding alone gives.
    for (const auto& c : cases)
        EXPECT_EQ(PageMetadata::decodeEntities(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(PageMetadataTest, addressesResolveAgainstThePageAndStayOnTheWeb)
{
    // Surrounding white space is trimmed and references are decoded before the address is
    // resolved, so &amp; in a query becomes a plain ampersand. The scheme is checked whatever its
    // case. Blank values need a refusal of their own: by the URL rules an empty reference resolves
    // to the page itself, which would then pass as a picture.
    const struct {
        const char* value;
        const char* resolved; // empty: none
    } cases[] = {
        { "/img/a.png", "https://news.example.com/img/a.png" },
        { "b.png", "https://news.example.com/articles/b.png" },
        { "//cdn.example.net/c.png", "https://cdn.example.net/c.png" },
        { "  http://other.example/d.jpg \n", "http://other.example/d.jpg" },
        { "/e.png?a=1&amp;b=2", "https://news.example.com/e.png?a=1&b=2" },
        { "javascript:alert(1)", "" },
        { "JavaScript:alert(1)", "" },
        { "data:image/png;base64,AAAA", "" },
        { "ftp://example.com/f.png", "" },
        { "file:///etc/passwd", "" },
        { "", "" },
        { "   ", "" },
    };
    for (const auto& c : cases) {
        const auto resolved = PageMetadata::resolve(QString::fromUtf8(c.value), pageMetadataBase);
        // Looks at the first character of the expected text; an empty string starts with its
        // terminating zero and selects the check for no address.
        if (*c.resolved)
            EXPECT_EQ(resolved, QUrl(QString::fromUtf8(c.resolved))) << c.value;
        else
            EXPECT_FALSE(resolved) << c.value;
    }
}

TEST(PageMetadataTest, pictureComesFromTheFirstPresentKeyThenImageSrc)
{
    EXPECT_EQ(pageMetadataParse(R"h(<meta property="og:image" content="/img/a.png">)h").imageURL,
        QUrl(QStringLiteral("https://news.example.com/img/a.png")));
    // The order of the keys decides, not that of the page: twitter:image comes first here and
    // og:image still wins.
    EXPECT_EQ(pageMetadataParse(
                  R"h(<meta name="twitter:image" content="/t.png"><meta property="og:image" content="/o.png">)h")
                  .imageURL,
        QUrl(QStringLiteral("https://news.example.com/o.png")));
    // A javascript: picture gives none, and a later image_src link supplies one.
    const auto scripted = pageMetadataParse(R"h(<meta property="og:image" content="javascript:alert(1)">)h"
                                            R"h(<meta name="twitter:image" content="/never.png">)h"
                                            R"h(<link rel="image_src" href="/from-link.png">)h");
    // A key that is present but refused ends the search among the meta keys, so /never.png is not
    // tried. Only the image_src link may still fill the gap.
    EXPECT_EQ(scripted.imageURL, QUrl(QStringLiteral("https://news.example.com/from-link.png")));
    // With no link to fall back on, a refused address leaves the picture unset.
    EXPECT_FALSE(pageMetadataParse(R"h(<meta property="og:image" content="data:image/png;base64,AAAA">)h").imageURL);
    // image_src never replaces a picture already found.
    EXPECT_EQ(pageMetadataParse(R"h(<meta property="og:image" content="/a.png"><link rel="image_src" href="/b.png">)h")
                  .imageURL,
        QUrl(QStringLiteral("https://news.example.com/a.png")));
}

TEST(PageMetadataTest, theLargestIconWinsAndSvgIsNeverChosen)
{
    // An icon with no sizes, or with "any", counts as 32: it beats 31x31 and 16x16. Only a
    // strictly larger icon replaces the one held, so of two 48x48 icons the first stays. The .SVG
    // row shows that the ending is compared without regard to case, and that even 512x512 does not
    // save such an icon. 64X64 loses to 40x40, so it is not taken as 64.
    const struct {
        const char* name;
        const char* html;
        const char* icon; // empty: none
    } cases[] = {
        { "apple-touch beats 16",
            R"h(<link rel="icon" sizes="16x16" href="/16.png"><link rel="apple-touch-icon" href="/touch.png">)h",
            "/touch.png" },
        { "svg never chosen", R"h(<link rel="icon" sizes="512x512" href="/big.SVG"><link rel="icon" href="/32.png">)h",
            "/32.png" },
        { "only svg", R"h(<link rel="icon" href="/only.svg">)h", "" },
        { "no sizes counts 32",
            R"h(<link rel="icon" sizes="31x31" href="/31.png"><link rel="icon" href="/plain.png">)h", "/plain.png" },
        { "tie keeps the first",
            R"h(<link rel="icon" sizes="48x48" href="/a.png"><link rel="icon" sizes="48x48" href="/b.png">)h",
            "/a.png" },
        { "shortcut icon", R"h(<link rel="Shortcut Icon" href="/favicon.png">)h", "/favicon.png" },
        { "any counts as default",
            R"h(<link rel="icon" sizes="any" href="/any.png"><link rel="icon" sizes="16x16" href="/16.png">)h",
            "/any.png" },
        { "capital X does not read",
            R"h(<link rel="icon" sizes="64X64" href="/x.png"><link rel="icon" sizes="40x40" href="/40.png">)h",
            "/40.png" },
        { "zero size skipped", R"h(<link rel="icon" sizes="0x0" href="/zero.png">)h", "" },
        { "stylesheet ignored", R"h(<link rel="stylesheet" href="/s.css">)h", "" },
        { "javascript icon skipped", R"h(<link rel="icon" href="javascript:x">)h", "" },
        { "upper-case link tag", R"h(<LINK REL="ICON" HREF="/up.png">)h", "/up.png" },
    };
    for (const auto& c : cases) {
        const auto icon = pageMetadataParse(QString::fromUtf8(c.html)).iconURL;
        // The table holds paths from the root of the host, so they are resolved against the base
        // before comparing.
        if (*c.icon)
            EXPECT_EQ(icon, pageMetadataBase.resolved(QUrl(QString::fromUtf8(c.icon)))) << c.name;
        else
            EXPECT_FALSE(icon) << c.name;
    }
}

TEST(PageMetadataTest, characterSets)
{
    EXPECT_EQ(PageMetadata::decode("caf\xe9", QStringLiteral("windows-1252")), QString::fromUtf8("café"));
    EXPECT_EQ(PageMetadata::decode("caf\xe9", QStringLiteral("ISO-8859-1")), QString::fromUtf8("café"));
    // Two bytes make one character here; the single byte 0x82 further down is the first half of
    // such a pair and becomes one replacement character.
    EXPECT_EQ(PageMetadata::decode("\x82\xa0", QStringLiteral("Shift_JIS")), QString::fromUtf8("あ"));
    // A name only iconv knows.
    EXPECT_EQ(PageMetadata::decode("\xb2", QStringLiteral("ARMSCII-8")), QString::fromUtf8("\u0531"));
    // Unknown names, no name and invalid bytes read as UTF-8 with replacement characters.
    EXPECT_EQ(PageMetadata::decode("caf\xc3\xa9", QStringLiteral("x-no-such-charset")), QString::fromUtf8("café"));
    EXPECT_EQ(PageMetadata::decode("caf\xc3\xa9", QString()), QString::fromUtf8("café"));
    // The literal is split because a hexadecimal escape takes every hex digit that follows: in one
    // piece, the b would be read as part of the escape.
    EXPECT_EQ(PageMetadata::decode("a\xff"
                                   "b",
                  QString()),
        QString::fromUtf8("a\uFFFDb"));
    EXPECT_EQ(PageMetadata::decode("a\xff"
                                   "b",
                  QStringLiteral("utf-8")),
        QString::fromUtf8("a\uFFFDb"));
    EXPECT_EQ(PageMetadata::decode("\x82", QStringLiteral("Shift_JIS")), QString::fromUtf8("\uFFFD"));
    // A name with a space and a line break in it must not keep the text from being read.
    EXPECT_EQ(PageMetadata::decode("ok", QStringLiteral("bad name\n")), QStringLiteral("ok"));
    // Invalid UTF-8 inside a tag does not stop the parse.
    const auto parsed = pageMetadataParse(PageMetadata::decode(
        "<meta property=\"og:title\" content=\"t\xff\xfe\"><meta name=\"description\" content=\"d\">", QString()));
    // Each of the two invalid bytes gives one replacement character, and the quote after them
    // still closes the value, so the description that follows is found.
    EXPECT_EQ(parsed.title, QString::fromUtf8("t\uFFFD\uFFFD"));
    EXPECT_EQ(parsed.summary, QStringLiteral("d"));
}

TEST(PageMetadataTest, atMost400TagsOfAKindAreRead)
{
    QString metas;
    // The keys k0 to k399 mean nothing to the parser; these tags only use up the count, so that
    // the og:title after them is number 401.
    for (int i = 0; i < 400; ++i)
        metas += QStringLiteral("<meta name=\"k%1\" content=\"v\">").arg(i);
    EXPECT_EQ(
        pageMetadataParse(metas + QStringLiteral("<meta property=\"og:title\" content=\"late\">")).title, QString());
    // Cutting at the last < removes the tag for k399, which makes the og:title number 400, the
    // last one read.
    EXPECT_EQ(pageMetadataParse(metas.left(metas.lastIndexOf(u'<'))
                  + QStringLiteral("<meta property=\"og:title\" content=\"in time\">"))
                  .title,
        QStringLiteral("in time"));

    QString links;
    // All 400 icons tie at 8, so the first, /0.png, is kept. The 64x64 link is number 401 and
    // would win if it were read.
    for (int i = 0; i < 400; ++i)
        links += QStringLiteral("<link rel=\"icon\" sizes=\"8x8\" href=\"/%1.png\">").arg(i);
    EXPECT_EQ(
        pageMetadataParse(links + QStringLiteral("<link rel=\"icon\" sizes=\"64x64\" href=\"/late.png\">")).iconURL,
        pageMetadataBase.resolved(QUrl(QStringLiteral("/0.png"))));
}

TEST(PageMetadataTest, onlyTheFirst400000BytesAreRead)
{
    const QString tag = QStringLiteral("<meta property=\"og:title\" content=\"edge\">");
    // Multi-byte filler: the window counts bytes, not characters.
    const QString filler = QString(100'000, QChar(0x00E9)); // 200,000 bytes
    // The tag is plain ASCII, so its size in characters is its size in bytes: 200,000 bytes of
    // filler, the spaces and the tag end at exactly 400,000.
    const QString fits = filler + QString(200'000 - tag.size(), u' ') + tag;
    // One more space pushes the closing > out of the window and leaves the tag unterminated.
    // Counted in characters this page has only 300,001, so a window of 400,000 characters would
    // wrongly find the title.
    const QString beyond = filler + QString(200'000 - tag.size() + 1, u' ') + tag;
    EXPECT_EQ(pageMetadataParse(fits).title, QStringLiteral("edge"));
    EXPECT_EQ(pageMetadataParse(beyond).title, QString());
}

TEST(PageMetadataTest, aWholePage)
{
    const auto parsed = pageMetadataParse(QStringLiteral(R"h(<!doctype html><html><head>
        <meta charset="utf-8"><title>Fallback</title>
        <meta property="og:title" content="Today&#8217;s news &ndash; all of it">
        <meta property="og:description" content="What happened, &amp; why.">
        <meta property="og:site_name" content="The Example">
        <meta property="og:image:secure_url" content="https://img.example.com/lead.jpg">
        <link rel="icon" href="/favicon-32.png"><link rel="apple-touch-icon" sizes="152x152" href="/touch.png">
        </head><body>text</body></html>)h"));
    // The values are given by position and must follow the order of the members in Parsed. The
    // title tag loses to og:title, the secure_url key alone supplies the picture, and the icon of
    // 152 beats the one without sizes.
    const PageMetadata::Parsed expected { QString::fromUtf8("Today’s news – all of it"),
        QStringLiteral("What happened, & why."), QStringLiteral("The Example"),
        QUrl(QStringLiteral("https://img.example.com/lead.jpg")),
        QUrl(QStringLiteral("https://news.example.com/touch.png")) };
    EXPECT_EQ(parsed, expected);
}
