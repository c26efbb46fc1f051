/*
 * Checks how a clip is sorted into a presentation, and how a list of copied files is counted and
 * summed up. classify() starts from the clip's kind and then looks at the preview: text that is a
 * hex value is shown as a colour, and a single file URL is shown by its extension. The FileGroup
 * functions read a preview that holds one URL on a line; urls() keeps the file URLs, and summary()
 * turns such a list into words.
 */
#include "model/ClipPresentation.h"
#include "model/FileGroup.h"

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::ClipPresentations;

TEST(ClipPresentation, HexValue)
{
    struct Case {
        QString text;
        std::optional<quint32> colour;
    };
    // The first line that is not blank must be a hash and six characters once the spaces around it
    // are gone. Signs pass through the integer parser: "-00000" is zero and fits, while "-00001"
    // is negative and is refused. Black gives 0, which is a value and differs from the empty
    // result.
    const Case cases[] = {
        { QStringLiteral("#1E90FF"), 0x1E90FF },
        { QStringLiteral("  #1e90ff\t "), 0x1E90FF },
        { QStringLiteral("\n\n#FF0000\nmore lines"), 0xFF0000 },
        { QStringLiteral("#000000"), 0x000000 },
        { QStringLiteral("#+FFFFF"), 0x0FFFFF }, // the integer parser's sign is tolerated
        { QStringLiteral("#-00000"), 0 },
        { QStringLiteral("#-00001"), std::nullopt },
        { QStringLiteral("#FFF"), std::nullopt },
        { QStringLiteral("#FF00001"), std::nullopt },
        { QStringLiteral("FF0000"), std::nullopt },
        { QStringLiteral("#GG0000"), std::nullopt },
        { QStringLiteral("#0x1234"), std::nullopt },
        { QStringLiteral("# FFFFF"), std::nullopt },
        { QStringLiteral("#１２３４５６"), std::nullopt }, // full-width digits
        { QString(), std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexValue(c.text), c.colour) << c.text.toStdString();
}

TEST(ClipPresentation, Classify)
{
    struct Case {
        ClipKind kind;
        QString preview;
        ClipPresentation expected;
    };
    // For a file clip, two file URLs give files whatever their types. A single one goes by its
    // extension without regard to case, and falls back to file when the extension is unknown or
    // the text is not a file URL, as with the https picture.
    const Case cases[] = {
        { ClipKind::link, QStringLiteral("https://example.com"), ClipPresentation::link },
        { ClipKind::image, QString(), ClipPresentation::image },
        { ClipKind::video, QString(), ClipPresentation::video },
        { ClipKind::text, QStringLiteral("#00FF00"), ClipPresentation::color },
        { ClipKind::text, QStringLiteral("hello"), ClipPresentation::text },
        { ClipKind::file, QStringLiteral("file:///a/x.txt\nfile:///a/y.png"), ClipPresentation::files },
        { ClipKind::file, QStringLiteral("file:///home/ann/Holiday.JPG"), ClipPresentation::image },
        { ClipKind::file, QStringLiteral("file:///home/ann/clip.mp4"), ClipPresentation::video },
        { ClipKind::file, QStringLiteral("file:///home/ann/report.pdf"), ClipPresentation::file },
        { ClipKind::file, QStringLiteral("file:///home/ann/archive.unknownext"), ClipPresentation::file },
        { ClipKind::file, QStringLiteral("not a url"), ClipPresentation::file },
        { ClipKind::file, QStringLiteral("https://example.com/cat.png"), ClipPresentation::file },
    };
    for (const auto& c : cases)
        EXPECT_EQ(classify(c.kind, c.preview, false), c.expected) << c.preview.toStdString();

    Clip clip;
    clip.kind = ClipKind::text;
    clip.preview = QStringLiteral("#FF0000");
    EXPECT_EQ(classify(clip), ClipPresentation::color);
    // The preview is still #FF0000, so this shows that the code flag is asked before the colour.
    clip.isCode = true;
    EXPECT_EQ(classify(clip), ClipPresentation::code);
    // The code flag is still set here, yet a link stays a link: the flag counts for text only in
    // these cases.
    clip.kind = ClipKind::link;
    EXPECT_EQ(classify(clip), ClipPresentation::link);
}

TEST(ClipPresentation, RawValuesAndLabels)
{
    // Pins the number behind a presentation; reordering the enumerators would break it. Numbers
    // outside the range give an empty result and not a default.
    EXPECT_EQ(fromRawValue(3), ClipPresentation::color);
    EXPECT_FALSE(fromRawValue(8));
    EXPECT_FALSE(fromRawValue(-1));
    EXPECT_EQ(label(ClipPresentation::files), QStringLiteral("Files"));
    EXPECT_EQ(symbol(ClipPresentation::code), QStringLiteral("chevron.left.forwardslash.chevron.right"));
}

TEST(FileGroup, UrlsAndCount)
{
    // Blank lines, a carriage return, a web link and plain words are mixed in on purpose: of the
    // four lines with content, the two file URLs remain, in order.
    const QString preview
        = QStringLiteral("\nfile:///a/one.png\r\nhttps://example.com/x\nnot a url\nfile:///b/two.pdf\n");
    const auto urls = FileGroup::urls(preview);
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[1].path(), QStringLiteral("/b/two.pdf"));

    struct Case {
        QString title;
        QString preview;
        int count;
    };
    // A title of the form "3 files" wins over the preview, which lists just one URL there. The
    // whole title must have that form: "7 files.zip" and "12 Monkeys.mkv" start with a number but
    // are names, so the URLs are counted and give 1.
    const Case cases[] = {
        { QStringLiteral("3 files"), QStringLiteral("file:///a"), 3 },
        { QStringLiteral("one.png"), preview, 2 },
        { QStringLiteral("2024 report.pdf"), QStringLiteral("file:///docs/2024%20report.pdf"), 1 },
        { QStringLiteral("12 Monkeys.mkv"), QStringLiteral("file:///films/12%20Monkeys.mkv"), 1 },
        { QStringLiteral("7 files.zip"), QStringLiteral("file:///x/7%20files.zip"), 1 },
        { QString(), QString(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileGroup::count(c.title, c.preview), c.count) << c.title.toStdString();
}

TEST(FileGroup, Summary)
{
    auto urls = [](std::initializer_list<const char*> list) {
        QList<QUrl> out;
        for (const char* u : list)
            out.append(QUrl(QString::fromLatin1(u)));
        return out;
    };
    // Groups appear in a fixed order, with images before PDFs before folders, and the noun follows
    // the number: "2 images" but "1 PDF".
    EXPECT_EQ(FileGroup::summary(urls({ "file:///a/x.png", "file:///a/y.jpeg", "file:///a/z.pdf", "file:///a/dir/" })),
        QStringLiteral("2 images \u00B7 1 PDF \u00B7 1 folder"));
    EXPECT_EQ(FileGroup::summary(urls({ "file:///a/film.mov" })), QStringLiteral("1 video"));
    EXPECT_EQ(FileGroup::summary({}), QString());
    // A name without an extension counts as a folder even with no slash at its end, so Makefile
    // gives the "1 folder"; the other two have extensions outside the named groups and make "2
    // files".
    EXPECT_EQ(FileGroup::summary(urls({ "file:///a/Makefile", "file:///a/notes.odt", "file:///a/x.weird" })),
        QStringLiteral("1 folder \u00B7 2 files"));
    // The slash at the end outweighs the picture extension.
    EXPECT_EQ(FileGroup::summary(urls({ "file:///a/photos.png/" })), QStringLiteral("1 folder"));
    EXPECT_EQ(FileGroup::summary(urls({ "file:///a/b.pdf", "file:///a/c.PDF" })), QStringLiteral("2 PDFs"));
}
