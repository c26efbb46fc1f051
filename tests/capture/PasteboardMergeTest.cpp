/*
 * Checks how several clipboard payloads become one: which representations the merged item carries,
 * in what order, and the exact plain text, HTML and RTF produced. The tests call static functions
 * of PasteboardMerge on payloads built in memory and compare the results byte for byte or by
 * telling fragments. They also cover the helpers around a merge: cutting the body out of an HTML
 * document, measuring pictures, dropping files that are gone, and splitting payloads into paste
 * steps. Only the file test touches the disk, as it needs one path that exists and one that does
 * not.
 */
#include "capture/PasteboardMerge.h"

#include "support/PasteImages.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    const QString kMergePlain = QStringLiteral("public.utf8-plain-text");
    const QString kRtf = QStringLiteral("public.rtf");
    const QString kHtml = QStringLiteral("public.html");

    // Keeps the order of the representations, because the tests check order as well as presence.
    QStringList typesOf(const ClipboardPayload::Item& item)
    {
        QStringList types;
        for (const Representation& rep : item)
            types.append(rep.type);
        return types;
    }

    // A missing type and an empty one both give an empty string, so presence has to be checked
    // through typesOf.
    QString stringOf(const ClipboardPayload& payload, const QString& type)
    {
        return QString::fromUtf8(payload.first({ type }).value_or(QByteArray()));
    }

    ClipboardPayload withHtml(const QByteArray& html, const QString& plain)
    {
        return ClipboardPayload({ { Representation { kHtml, html }, Representation { kMergePlain, plain.toUtf8() } } });
    }

    // Carries the address as URL and as plain text but no HTML or RTF, so any link markup in a
    // result was made by the merge.
    ClipboardPayload link(const QString& url)
    {
        return ClipboardPayload({ { Representation { QStringLiteral("public.url"), url.toUtf8() },
            Representation { kMergePlain, url.toUtf8() } } });
    }

    TEST(PasteboardMerge, TextMerges)
    {
        // Every merged HTML expected here starts with this charset tag, placed once in front of
        // the joined parts.
        const QString meta = QStringLiteral("<meta charset=\"utf-8\">");
        struct Case {
            const char* name;
            QList<ClipboardPayload> payloads;
            QStringList types;
            QString plain;
            QString html; // empty: not checked
        };
        // The plain text is the items' texts joined by one line feed, so two empty texts give
        // "\n". HTML appears once an item brings a rich form: its body goes into a div, while
        // plain text is escaped and put into a pre-wrap div. The "\r\n" in the second case stays
        // as it is in the plain text and becomes a single <br> in the HTML. An item with only RTF
        // adds nothing to the plain text, so the link case has just the address.
        const QList<Case> cases {
            { "two plain texts", { text("one"), text("two") }, { kMergePlain }, "one\ntwo", {} },
            { "browser html and plain text",
                { withHtml("<html><head><title>t</title></head><BODY class=\"x\"><b>bold</b></body></html>", "bold"),
                    text("a <b> & c\r\nd") },
                { kHtml, kMergePlain }, "bold\na <b> & c\r\nd",
                meta + "<div><b>bold</b></div><div style=\"white-space:pre-wrap\">a &lt;b&gt; &amp; c<br>d</div>" },
            { "html that is not UTF-8 falls back to the escaped text",
                { withHtml(QByteArray("<b>\xff\xfe</b>"), "x<y"), text("z") }, { kHtml, kMergePlain }, "x<y\nz",
                meta + "<div style=\"white-space:pre-wrap\">x&lt;y</div><div style=\"white-space:pre-wrap\">z</div>" },
            { "html without a body",
                { withHtml("<meta name=a><!--StartFragment--><i>i</i><!--EndFragment-->", "i"), text("j") },
                { kHtml, kMergePlain }, "i\nj",
                meta + "<div><i>i</i></div><div style=\"white-space:pre-wrap\">j</div>" },
            { "link between rich items",
                { ClipboardPayload({ { Representation { kRtf, "{\\rtf1 rich}" } } }), link("https://example.com/a") },
                { kRtf, kHtml, kMergePlain }, "https://example.com/a",
                meta
                    + "<div><p>rich</p></div><div><p><a "
                      "href=\"https://example.com/a\">https://example.com/a</a></p></div>" },
            { "two empty texts", { text(""), text("") }, { kMergePlain }, "\n", {} },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const auto merged = PasteboardMerge::merge(c.payloads, false);
            ASSERT_TRUE(merged);
            // The texts are fused into one item, in contrast to the side by side results further
            // down that keep several.
            ASSERT_EQ(merged->items().size(), 1);
            EXPECT_EQ(typesOf(merged->items().first()), c.types);
            EXPECT_EQ(stringOf(*merged, kMergePlain), c.plain);
            if (!c.html.isEmpty()) {
                EXPECT_EQ(stringOf(*merged, kHtml), c.html);
            }
        }
        // Only page and mail addresses become links; others stay text in both rich forms.
        const struct {
            const char* address;
            bool linked;
        } links[] = {
            { "https://example.com/b", true },
            { "HTTP://example.com/c", true },
            { "mailto:someone@example.com", true },
            { "javascript:alert(1)", false },
            { "data:text/html,<script>alert(1)</script>", false },
            { "file:///etc/passwd", false },
            { "vbscript:msgbox", false },
        };
        // The RTF item in front makes the merge produce both rich forms, so each address is
        // checked in HTML and in RTF. The scheme is matched without regard to case, as the HTTP
        // row shows.
        for (const auto& l : links) {
            SCOPED_TRACE(l.address);
            const auto merged = PasteboardMerge::merge(
                { ClipboardPayload({ { Representation { kRtf, "{\\rtf1 rich}" } } }), link(l.address) }, false);
            ASSERT_TRUE(merged);
            const QString html = stringOf(*merged, kHtml);
            const QByteArray rtf = merged->first({ kRtf }).value_or(QByteArray());
            EXPECT_EQ(html.contains(QStringLiteral("href=")), l.linked) << qPrintable(html);
            EXPECT_EQ(rtf.contains("HYPERLINK"), l.linked) << rtf.constData();
        }
        // One item stays as it is; no item gives nothing; a plain merge of a lone picture has no text.
        EXPECT_EQ(PasteboardMerge::merge({ text("") }, false), text(""));
        // An empty list gives no result at all, which differs from the single empty text above
        // that comes back as a payload.
        EXPECT_FALSE(PasteboardMerge::merge({}, false));
        EXPECT_FALSE(PasteboardMerge::merge({ picture(pastePng(2, 2)), picture(pastePng(3, 3)) }, true));
    }

    // Braces and backslashes are RTF syntax and must come out escaped. Characters beyond ASCII are
    // written as signed 16-bit units with "?" as the fallback: U+00FC is 252, and U+1F600 is the
    // pair D83D DE00, that is 55357 - 65536 = -10179 and 56832 - 65536 = -8704.
    TEST(PasteboardMerge, RtfOfTextsReadsBackAndHoldsLinks)
    {
        const auto merged = PasteboardMerge::merge(
            { ClipboardPayload({ { Representation { kRtf, "{\\rtf1\\ansi caf\\'e9 {\\b bold}}" } } }),
                link("https://a.example/"), text("{x} \\ \u00fc\U0001F600") },
            false);
        ASSERT_TRUE(merged);
        const QByteArray rtf = merged->first({ kRtf }).value_or(QByteArray());
        EXPECT_TRUE(rtf.contains("HYPERLINK \"https://a.example/\"")) << rtf.constData();
        EXPECT_TRUE(rtf.contains("\\{x\\} \\\\ \\u252?\\u-10179?\\u-8704?")) << rtf.constData();
        // RTF counts font sizes in half points, so fs26 is 13 point text.
        EXPECT_TRUE(rtf.contains("\\f0\\fs26"));
    }

    TEST(PasteboardMerge, HtmlBody)
    {
        // The body runs from the first body tag to the last closing one, in either case, so the
        // inner </Body> stays in the result. Without a body tag the head and stray meta tags are
        // cut away. Fragment markers are removed only in their exact spelling, which is why the
        // lower-case one survives. A body tag that is never closed with ">" leaves the input
        // unchanged.
        const QList<std::pair<QString, QString>> cases {
            { "<html><BODY a=1>in</Body> after</body>x", "in</Body> after" },
            { "<head><meta x><title>t</title></HEAD><META charset=u>frag", "frag" },
            { "<!--StartFragment-->a<!--EndFragment--><!--startfragment-->", "a<!--startfragment-->" },
            { "<body no close", "<body no close" },
        };
        for (const auto& [html, body] : cases)
            EXPECT_EQ(PasteboardMerge::htmlBody(html), body) << html.toStdString();
    }

    TEST(PasteboardMerge, PicturesAndTexts)
    {
        const QByteArray png = pastePng(20, 10);
        // The third item looks like program code and is treated differently from the second: it
        // ends up in a pre element in the HTML and in font f1 in the RTF.
        const auto merged
            = PasteboardMerge::merge({ picture(png), text("a<b>&c\nd"), text("int main() { return 0; }") }, false);
        ASSERT_TRUE(merged);
        ASSERT_EQ(merged->items().size(), 1);
        EXPECT_EQ(typesOf(merged->items().first()), (QStringList { kRtf, kHtml, kMergePlain }));
        EXPECT_EQ(stringOf(*merged, kHtml),
            QStringLiteral("<meta charset=\"utf-8\"><p><img src=\"data:image/png;base64,")
                + QString::fromLatin1(png.toBase64())
                + "\" style=\"max-width:640px\"></p><p>a&lt;b&gt;&amp;c<br>d</p><pre>int main() { return 0; }</pre>");
        // The picture adds no text and no empty line, so the plain text starts directly with the
        // second item.
        EXPECT_EQ(stringOf(*merged, kMergePlain), "a<b>&c\nd\nint main() { return 0; }");
        const QByteArray rtf = merged->first({ kRtf }).value_or(QByteArray());
        // The goal sizes are in twips at 20 per pixel: 20 × 20 = 400 wide and 10 × 20 = 200 high.
        // The PNG bytes follow as hex.
        EXPECT_TRUE(rtf.contains("\\pngblip\\picw20\\pich10\\picwgoal400\\pichgoal200\n" + png.toHex()));
        EXPECT_TRUE(rtf.contains("{\\f1\\fs24 int main"));

        // Pictures alone: the first picture itself goes along for targets that take only pictures.
        const auto pictures = PasteboardMerge::merge({ picture(png), picture(pastePng(5, 5)) }, false);
        ASSERT_TRUE(pictures);
        // With no text in any item there is no plain representation; the PNG takes the third place
        // instead.
        EXPECT_EQ(typesOf(pictures->items().first()), (QStringList { kRtf, kHtml, QStringLiteral("public.png") }));
        EXPECT_EQ(pictures->first({ QStringLiteral("public.png") }), png);
    }

    TEST(PasteboardMerge, InlinePictureCapAndWidthRule)
    {
        // Stored without compression: 1100 × 960 × 4 bytes is over 4 MiB.
        const QByteArray big = pastePng(1100, 960, true);
        // Guards the test's own input: 1100 × 960 × 4 is 4,224,000 bytes against 4,194,304 in 4
        // MiB. If the cap were raised above that, the picture would be inlined and the check below
        // would mislead.
        ASSERT_GT(big.size(), PasteboardMerge::maxInlinePictureBytes);
        const auto over = PasteboardMerge::merge({ picture(big), text("t") }, false);
        ASSERT_TRUE(over);
        // The HTML form is left out as a whole when its picture is over the cap, while the RTF and
        // the plain text remain.
        EXPECT_EQ(typesOf(over->items().first()), (QStringList { kRtf, kMergePlain }));

        // Pictures wider than 640 are scaled down to that width in proportion, and narrower ones
        // are never enlarged: 1280 × 200 becomes 640 × 100. The last row guards the rounding,
        // since 1 × 640 / 641 is just below 1 and must not become a height of 0.
        const QList<std::tuple<QSize, QSize>> widths {
            { { 1280, 200 }, { 640, 100 } },
            { { 300, 200 }, { 300, 200 } },
            { { 640, 10 }, { 640, 10 } },
            { { 641, 1 }, { 640, 1 } },
        };
        for (const auto& [size, shown] : widths)
            EXPECT_EQ(PasteboardMerge::shownSize(size), shown);
        const auto wide = PasteboardMerge::merge({ picture(pastePng(1280, 200)), text("t") }, false);
        // picw and pich keep the real pixel size, while the goals use the shown size: 640 × 20 =
        // 12800 and 100 × 20 = 2000.
        EXPECT_TRUE(wide->first({ kRtf })->contains("\\picw1280\\pich200\\picwgoal12800\\pichgoal2000"));
        const auto narrow = PasteboardMerge::merge({ picture(pastePng(300, 200)), text("t") }, false);
        // Below the width limit the shown size equals the real one, so the goals are 300 × 20 =
        // 6000 and 200 × 20 = 4000.
        EXPECT_TRUE(narrow->first({ kRtf })->contains("\\picw300\\pich200\\picwgoal6000\\pichgoal4000"));
    }

    TEST(PasteboardMerge, BadPicturesAreRefusedBeforeDecoding)
    {
        // A few bytes that claim 60000 × 60000 pixels, or 3.6 billion. The length check below
        // makes sure that the refusal comes from the claimed size and not from a large input.
        const QByteArray huge = pngClaiming(60000, 60000);
        ASSERT_LT(huge.size(), 200);
        EXPECT_FALSE(PasteboardMerge::measurePicture(huge));
        EXPECT_FALSE(PasteboardMerge::measurePicture("not a picture at all"));
        EXPECT_EQ(PasteboardMerge::measurePicture(pngClaiming(300, 200))->size, QSize(300, 200));
        EXPECT_EQ(PasteboardMerge::measurePicture(pastePng(3, 4))->type, "public.png");

        // A refused picture is a text-less item: with a good picture the merge goes on without it; alone with a
        // text nothing of a picture is left, so the items go side by side unchanged.
        const auto mixed = PasteboardMerge::merge({ picture(huge), picture(pastePng(2, 2)), text("t") }, false);
        ASSERT_TRUE(mixed);
        EXPECT_EQ(mixed->items().size(), 1);
        // The merge still has a good picture and a text to work with, so it must succeed, but
        // without a trace of the refused bytes in the HTML.
        EXPECT_FALSE(stringOf(*mixed, kHtml).contains(QString::fromLatin1(huge.toBase64())));
        const auto sideBySide = PasteboardMerge::merge({ picture("garbage"), text("t") }, false);
        ASSERT_TRUE(sideBySide);
        EXPECT_EQ(sideBySide->items().size(), 2);
    }

    TEST(PasteboardMerge, FilesAndMissingFiles)
    {
        TempDir dir;
        const QString present = dir.filePath("here.png");
        QFile file(present);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file stays empty. Its existence is what counts here, not that it is a readable
        // picture.
        file.close();
        const QString presentUrl = QUrl::fromLocalFile(present).toString();
        const QString missingUrl = QUrl::fromLocalFile(dir.filePath("gone.png")).toString();

        // A picture and a file item cannot be one document: side by side.
        const auto merged
            = PasteboardMerge::merge({ picture(pastePng(2, 2)), fileItems({ presentUrl, missingUrl }) }, false);
        ASSERT_TRUE(merged);
        // One picture item plus two file items: the merge itself does not drop the missing file,
        // which is the task of withoutMissingFiles.
        EXPECT_EQ(merged->items().size(), 3);

        // Three items for three outcomes. The first loses its dead file URL but keeps the picture,
        // the second has nothing else and disappears, and the third points to an existing file and
        // stays, so two items are left.
        const ClipboardPayload copiedImage({ { Representation { "public.png", pastePng(2, 2) },
                                                 Representation { "public.file-url", missingUrl.toUtf8() } },
            { Representation { "public.file-url", missingUrl.toUtf8() } },
            { Representation { "public.file-url", presentUrl.toUtf8() } } });
        const ClipboardPayload cleaned = PasteboardMerge::withoutMissingFiles(copiedImage);
        ASSERT_EQ(cleaned.items().size(), 2);
        EXPECT_EQ(typesOf(cleaned.items().at(0)), QStringList { "public.png" });
        EXPECT_EQ(cleaned.items().at(1).first().data, presentUrl.toUtf8());
        const ClipboardPayload files = fileItems({ missingUrl });
        // When every file is gone the payload comes back unchanged instead of empty.
        EXPECT_EQ(PasteboardMerge::withoutMissingFiles(files), files);
    }

    TEST(PasteboardMerge, PasteStepsAndDropText)
    {
        const ClipboardPayload pic = picture(pastePng(2, 2));
        const ClipboardPayload threeFiles = fileItems({ "file:///a.txt", "file:///b.txt", "file:///c.txt" });
        struct Case {
            const char* name;
            QList<ClipboardPayload> payloads;
            std::optional<QList<ClipboardPayload>> steps;
            std::optional<QString> drop;
        };
        // Neighbouring texts are joined into one step. The step after the picture starts with a
        // line feed because a text was already pasted before it, so the texts of all steps
        // together equal the drop text "a\nb\nc". In the case with empty texts nothing came before
        // "x", so it gets no line feed. One payload with three files is split into three steps but
        // has no drop text. Input that needs no sequence, such as texts only or a single picture,
        // gives no steps.
        const QList<Case> cases {
            { "text, picture, text, text", { text("a"), pic, text("b"), text("c") },
                QList<ClipboardPayload> { text("a"), pic, text("\nb\nc") }, QString("a\nb\nc") },
            { "three files", { threeFiles },
                QList<ClipboardPayload> {
                    fileItems({ "file:///a.txt" }), fileItems({ "file:///b.txt" }), fileItems({ "file:///c.txt" }) },
                std::nullopt },
            { "one file", { fileItems({ "file:///a.txt" }) }, std::nullopt, std::nullopt },
            { "texts only", { text("a"), text("b") }, std::nullopt, std::nullopt },
            { "one picture", { pic }, std::nullopt, std::nullopt },
            { "empty texts are left out", { text(""), pic, text(""), text("x") },
                QList<ClipboardPayload> { pic, text("x") }, QString("x") },
            { "nothing", {}, std::nullopt, std::nullopt },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The comparison is between optionals, so "no steps" and an empty list of steps count
            // as different results.
            EXPECT_EQ(PasteboardMerge::pasteSteps(c.payloads), c.steps);
            EXPECT_EQ(PasteboardMerge::dropText(c.payloads), c.drop);
        }
    }

} // namespace
} // namespace velmo::test
