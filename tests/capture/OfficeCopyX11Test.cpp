// A range of cells copied in the office suite's spreadsheet, as it offers it on X11: its own formats (MIME names
// with parameters and spaces) are kept beside the text, the HTML and the picture, and offered back under the same
// names, so that the spreadsheet pastes cells; its renderings as pictures other than the PNG are not kept; a
// picture receiver still gets the PNG.
#include "capture/PasteboardSnapshot.h"
#include "platform/x11/X11Pasteboard.h"
#include "support/TestImages.h"
#include "support/XClients.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

const QByteArray kEmbedSource
    = R"x(application/x-openoffice-embed-source-xml;windows_formatname="Star Embed Source (XML)")x";
const QByteArray kObjectDescriptor
    = R"x(application/x-openoffice-objectdescriptor-xml;windows_formatname="Star Object Descriptor (XML)";)x"
      R"(classname="47BBB4CB-CE4C-4E80-a591-42d9ae74950f";typename="calc8";viewaspect="1";width="4517";)"
      R"(height="3162";posx="0";posy="0")";
const QByteArray kSylk = R"(application/x-openoffice-sylk;windows_formatname="Sylk")";
const QByteArray kMetafile = R"(application/x-openoffice-gdimetafile;windows_formatname="GDIMetaFile")";
const QByteArray kBitmap = R"(application/x-openoffice-bitmap;windows_formatname="Bitmap")";

const Representation* find(const QList<Representation>& reps, const QByteArray& type)
{
    for (const Representation& rep : reps)
        if (rep.type == QString::fromLatin1(type))
            return &rep;
    return nullptr;
}

} // namespace

TEST(OfficeCopyX11Test, ASpreadsheetRangeKeepsTheSuitesOwnFormatsAndItsPicture)
{
    auto reader = X11Pasteboard::create();
    auto owner = X11Pasteboard::create();
    ASSERT_TRUE(reader && owner);
    XClients clients;
    const QByteArray png = pngOf(90, 40, Qt::white);
    const QByteArray document("PK\x03\x04 the range as a spreadsheet document");
    // In the order the suite offers them, less a few of its legacy names.
    const QList<std::pair<QByteArray, QByteArray>> offered {
        { "text/plain;charset=utf-8", "1\t2\n" },
        { "UTF8_STRING", "1\t2\n" },
        { kEmbedSource, document },
        { kObjectDescriptor, "an object descriptor" },
        { kMetafile, "VCLMTF a picture of the range" },
        { "image/png", png },
        { kBitmap, "BM a bitmap of the range" },
        { "text/html", "<table><tr><td>1</td><td>2</td></tr></table>" },
        { kSylk, "ID;PSCALC3\nC;X1;Y1;K1\nC;X2;Y1;K2\nE\n" },
    };
    const qint64 before = (*reader)->changeCount();
    clients.offer(offered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*reader)->changeCount() != before; }, 10000));

    auto contents = (*reader)->open();
    const auto result = PasteboardSnapshot::take(*contents, QStringLiteral("libreoffice-calc"), {});
    ASSERT_TRUE(result.has_value()) << qPrintable(result.error().errorDescription());
    ASSERT_TRUE(result->has_value());
    ASSERT_EQ((*result)->items().size(), 1);
    const QList<Representation> kept = (*result)->items().first();
    for (const auto& [type, bytes] :
        { std::pair { kEmbedSource, document }, std::pair { kObjectDescriptor, QByteArray("an object descriptor") },
            std::pair { QByteArray("public.png"), png } }) {
        const Representation* rep = find(kept, type);
        ASSERT_TRUE(rep) << type.constData();
        EXPECT_EQ(rep->data, bytes) << type.constData();
    }
    EXPECT_TRUE(find(kept, kSylk));
    EXPECT_TRUE(find(kept, "public.html"));
    EXPECT_FALSE(find(kept, kMetafile)) << "the suite's picture of the range beside the PNG";
    EXPECT_FALSE(find(kept, kBitmap));

    // Put back on the clipboard as the shelf puts a stored item back: the spreadsheet finds its own document under
    // its own name, and a picture receiver the picture.
    ASSERT_TRUE((*owner)->write({ { kept, {}, {} } }));
    const QByteArray targets = XClients::paste("TARGETS").data;
    EXPECT_TRUE(targets.contains(kEmbedSource)) << targets.constData();
    EXPECT_TRUE(targets.contains(kObjectDescriptor)) << targets.constData();
    EXPECT_EQ(XClients::paste(kEmbedSource).data, document);
    EXPECT_EQ(XClients::paste("image/png").data, png);
}
