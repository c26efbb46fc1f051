// What a drag of cards carries: which cards, which items, and the one offer made to the X drag protocol.
#include "shelf/drag/DragContent.h"
#include "support/PasteImages.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

const QString kPlain = QStringLiteral("public.utf8-plain-text");

QList<Clip> listOf(int n)
{
    QList<Clip> clips;
    for (int i = 0; i < n; ++i) {
        Clip clip;
        clip.id = QStringLiteral("id%1").arg(i, 2, 10, QLatin1Char('0'));
        clips.append(clip);
    }
    return clips;
}

TEST(DragContent, WhichCardsGo)
{
    const QList<Clip> listed = listOf(50);
    const auto select = [&](std::initializer_list<int> indices) {
        QSet<QString> ids;
        for (int i : indices)
            ids.insert(listed[i].id);
        return ids;
    };
    QSet<QString> forty;
    for (int i = 5; i < 45; ++i)
        forty.insert(listed[i].id);
    forty.insert(QStringLiteral("not-listed"));

    struct Case {
        const char* name;
        int card;
        QSet<QString> selected;
        QStringList expected;
    };
    const Case cases[] = {
        { "an unselected card goes alone", 3, select({ 7, 9 }), { "id03" } },
        { "a card selected alone", 7, select({ 7 }), { "id07" } },
        { "five selected go in list order", 9, select({ 12, 9, 2, 30, 4 }),
            { "id02", "id04", "id09", "id12", "id30" } },
        { "nothing selected", 0, {}, { "id00" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(DragContent::cardsFor(listed[c.card], listed, c.selected)), c.expected) << c.name;

    // Forty selected give the first thirty in list order, also when the card under the pointer is not among them.
    const QList<Clip> first = DragContent::cardsFor(listed[44], listed, forty);
    ASSERT_EQ(first.size(), 30);
    EXPECT_EQ(first.first().id, QStringLiteral("id05"));
    EXPECT_EQ(first.last().id, QStringLiteral("id34"));
}

TEST(DragContent, ItemsAndTheOfferForEachKindOfDrag)
{
    TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("drag"));
    const auto newFolder = [&]() -> std::optional<QString> {
        QDir().mkpath(folder);
        return folder;
    };
    ClipboardPayload richText({ {
        { kPlain, "Hello" },
        { QStringLiteral("public.html"), "<b>Hello</b>" },
        { QStringLiteral("chromium/x-web-custom-data"), "custom" },
        { QStringLiteral("com.apple.flat-rtfd"), "no MIME form" },
    } });
    const ClipboardPayload png = picture(pastePng(8, 8));

    struct Case {
        const char* name;
        QList<ClipboardPayload> payloads;
        int cards;
        QStringList formats; // sorted
        std::optional<QString> text;
        std::optional<QString> leftover;
        int files;
        bool incomplete;
    };
    const QString ids = QString::fromLatin1(clipIdsMimeType);
    const Case cases[] = {
        { "one text keeps its stored formats", { richText }, 1,
            { ids, "chromium/x-web-custom-data", "text/html", "text/plain" }, QStringLiteral("Hello"), std::nullopt, 0,
            false },
        { "two texts make one joined text", { text("one"), text("two") }, 2, { ids, "text/plain" },
            QStringLiteral("one\ntwo"), std::nullopt, 0, false },
        { "a picture and a text: the text, the picture's file and bytes", { png, text("caption") }, 2,
            { ids, "image/png", "text/plain", "text/rtf", "text/uri-list" }, QStringLiteral("caption"),
            QStringLiteral("caption"), 1, false },
        { "a picture alone goes as a file", { png }, 1, { ids, "image/png", "text/uri-list" }, std::nullopt,
            std::nullopt, 1, false },
        { "nothing loaded: only the ids", {}, 3, { ids }, std::nullopt, std::nullopt, 0, true },
        { "part loaded", { text("one") }, 2, { ids, "text/plain" }, QStringLiteral("one"), std::nullopt, 0, true },
    };
    for (const Case& c : cases) {
        QDir(folder).removeRecursively();
        const DragContent::Built built = DragContent::build(c.payloads, c.cards, std::nullopt, newFolder);
        EXPECT_EQ(built.incomplete, c.incomplete) << c.name;
        EXPECT_EQ(built.leftoverText, c.leftover) << c.name;
        const auto data = DragContent::mimeData(built.items, { QStringLiteral("A"), QStringLiteral("B") });
        QStringList formats = data->formats();
        formats.sort();
        EXPECT_EQ(formats, c.formats) << c.name;
        if (c.text) {
            EXPECT_EQ(data->text(), *c.text) << c.name;
        }
        EXPECT_EQ(data->data(ids), QByteArray("A\nB")) << c.name;
        EXPECT_EQ(data->urls().size(), c.files) << c.name;
        for (const QUrl& url : data->urls()) {
            EXPECT_TRUE(QFileInfo(url.toLocalFile()).absolutePath() == QFileInfo(folder).absoluteFilePath()) << c.name;
            EXPECT_EQ(QFileInfo(url.toLocalFile()).size(), pastePng(8, 8).size()) << c.name;
        }
        if (c.formats.contains(QStringLiteral("image/png"))) {
            EXPECT_EQ(data->data(QStringLiteral("image/png")), pastePng(8, 8)) << c.name;
        }
    }
}

TEST(DragContent, PreparedFilesAreUsedAndAMissingFolderLeavesPicturesOut)
{
    const QList<ClipboardPayload> payloads { picture(pastePng(4, 4)), text("note") };
    const QList<ClipboardPayload::Item> prepared {
        { { QStringLiteral("public.file-url"), "file:///tmp/prepared.png" } }
    };
    bool asked = false;
    const auto folder = [&]() -> std::optional<QString> {
        asked = true;
        return std::nullopt;
    };
    const auto reused = DragContent::build(payloads, 2, prepared, folder);
    EXPECT_EQ(reused.items, prepared);
    EXPECT_FALSE(asked) << "prepared files are never written again";

    // No safe folder: the text still goes, the picture is left out and nothing is written anywhere else.
    const QStringList before = QDir::current().entryList(QDir::Files);
    const auto without = DragContent::build(payloads, 2, std::nullopt, folder);
    EXPECT_TRUE(asked);
    ASSERT_EQ(without.items.size(), 1);
    EXPECT_EQ(without.items.first().last().type, kPlain);
    EXPECT_EQ(QDir::current().entryList(QDir::Files), before);
}

TEST(DragContent, LeftoverTextIsOfferedToApplicationsThatDoNotTakeTheDocumentWhole)
{
    struct Case {
        std::optional<QString> identifier;
        bool rich;
        bool offered;
    };
    const Case cases[] = {
        { std::nullopt, false, false },
        { QStringLiteral("org.gnome.Nautilus"), false, false },
        { QStringLiteral("com.apple.finder"), false, false },
        { QStringLiteral("app.velmo.Velmo"), false, false },
        { QStringLiteral("libreoffice-writer"), true, false },
        { QStringLiteral("libreoffice-writer"), false, true },
        { QStringLiteral("firefox"), true, true },
        { QStringLiteral("org.gnome.TextEditor"), true, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragContent::offersDroppedText(c.identifier, c.rich), c.offered)
            << c.identifier.value_or(QStringLiteral("none")).toStdString() << " rich " << c.rich;
}

TEST(DragContent, DroppedIdsMustComeFromThisProcessAndNameStoredItems)
{
    const QString a = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString b = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString gone = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const auto exists = [&](const QString& id) { return id == a || id == b; };
    const QByteArray data = (a + u'\n' + gone + QStringLiteral("\n' OR 1=1 --\n") + b + u'\n' + a).toUtf8();
    EXPECT_EQ(DragContent::acceptedIds(data, true, exists), (QStringList { a, b }));
    EXPECT_TRUE(DragContent::acceptedIds(data, false, exists).isEmpty()) << "a foreign drag of our type";
}

} // namespace
