/*
 * Checks two rule sets that decide what is kept from a clipboard. The first sorts a type name into
 * supported, an application's own format, or neither, and separately recognises images and movies.
 * The second takes the types on the clipboard, the source application and the excluded
 * applications, and answers whether capture is permitted; it also holds a byte count against a
 * limit. The rules are static calls on plain values, so these tests share no state.
 */
#include "rules/ClipboardFormats.h"
#include "model/CapturePolicy.h"
#include "model/ClipboardPayload.h"

#include <gtest/gtest.h>

using namespace velmo;

TEST(ClipboardFormats, SupportsAndAppFormats)
{
    // One type name with the answers of both predicates. No row sets both flags; two false values
    // mean the type is neither supported nor an application's own format.
    struct Case {
        const char* type;
        bool supports;
        bool appFormat;
    };
    // A prefix alone does not make an app format: the last row has the office prefix with nothing
    // after it and both answers are false.
    const Case cases[] = {
        { "public.utf8-plain-text", true, false },
        { "org.chromium.source-url", true, false },
        { "public.jpeg", true, false }, // through conformance
        { "public.png", true, false },
        { "com.apple.quicktime-movie", true, false },
        { "com.apple.icns", true, false },
        { "com.example.editor.private-clip", false, true },
        { "NSStringPboardType", false, false }, // legacy name without a dot
        { "dyn.ah62d4rv4gu8y", false, false },
        { "com.apple.NSFilePromiseItemMetaData", false, false },
        { "Pasteboard generator type", false, false },
        { "org.nspasteboard.ConcealedType", false, false },
        { "app.velmo.internal", false, false },
        { "org.chromium.internal.source-rfh-token", false, false },
        { "com.apple.finder.node", false, false },
        { "com.apple.pasteboard.state", false, false },
        // The office suite's own formats, as named on X11: its cells and objects are kept, its pictures of them not.
        { R"x(application/x-openoffice-embed-source-xml;windows_formatname="Star Embed Source (XML)")x", false, true },
        { R"x(application/x-openoffice-objectdescriptor-xml;windows_formatname="Star Object Descriptor (XML)";typename="calc8")x",
            false, true },
        { R"x(application/x-openoffice-sylk;windows_formatname="Sylk")x", false, true },
        { "application/x-libreoffice-tsvc", false, true },
        { R"x(application/x-openoffice-gdimetafile;windows_formatname="GDIMetaFile")x", false, false },
        { R"x(application/x-openoffice-bitmap;windows_formatname="Bitmap")x", false, false },
        { R"x(application/x-openoffice-emf;windows_formatname="Image EMF")x", false, false },
        { "application/x-openoffice-", false, false },
    };
    for (const auto& c : cases) {
        const QString type = QString::fromLatin1(c.type);
        EXPECT_EQ(ClipboardFormats::supports(type), c.supports) << c.type;
        EXPECT_EQ(ClipboardFormats::isAppFormat(type), c.appFormat) << c.type;
    }
    EXPECT_TRUE(ClipboardFormats::isImage(QStringLiteral("public.tiff")));
    EXPECT_FALSE(ClipboardFormats::isImage(QStringLiteral("com.example.image")));
    EXPECT_TRUE(ClipboardFormats::isMovie(QStringLiteral("public.mpeg-4")));
}

TEST(CapturePolicy, Permits)
{
    const QSet<QString> plain { QStringLiteral("public.utf8-plain-text") };
    // The excluded set is empty, so the refusal can come only from the marker, although ordinary
    // text stands beside it.
    EXPECT_FALSE(CapturePolicy::permits(plain + QSet<QString> { QStringLiteral("org.nspasteboard.ConcealedType") },
        QStringLiteral("org.gnome.TextEditor"), {}));
    for (const QString& marker : CapturePolicy::blockedTypes())
        EXPECT_FALSE(CapturePolicy::permits({ marker }, QString(), {})) << marker.toStdString();
    // Pins the length of the list: adding or removing a marker means changing this number too.
    EXPECT_EQ(CapturePolicy::blockedTypes().size(), 8);

    const auto& excluded = CapturePolicy::defaultExcludedApps();
    EXPECT_FALSE(CapturePolicy::permits(plain, QStringLiteral("com.bitwarden.desktop"), excluded));
    // Linux desktop IDs compare without case.
    EXPECT_FALSE(CapturePolicy::permits(plain, QStringLiteral("org.keepassxc.KeePassXC"), excluded));
    EXPECT_TRUE(CapturePolicy::permits(plain, QStringLiteral("org.gnome.TextEditor"), excluded));
    // A missing source does not block capture, and neither does an empty set of types.
    EXPECT_TRUE(CapturePolicy::permits(plain, QString(), {}));
    EXPECT_TRUE(CapturePolicy::permits({}, QString(), excluded));
}

TEST(CapturePolicy, SizeLimitBoundary)
{
    // One item with one representation, so byteCount is exactly the number of bytes asked for.
    auto payloadOf = [](qint64 bytes) {
        return ClipboardPayload({ { Representation { QStringLiteral("public.png"), QByteArray(bytes, 'x') } } });
    };
    // The limit is inclusive: 16 x 1024 x 1024 = 16,777,216 bytes pass and one more is refused.
    EXPECT_TRUE(CapturePolicy::withinLimit(payloadOf(16'777'216).byteCount()));
    EXPECT_FALSE(CapturePolicy::withinLimit(payloadOf(16'777'217).byteCount()));
    // Counted over every representation of every item.
    const ClipboardPayload split({ { Representation { QStringLiteral("public.png"), QByteArray(8'388'608, 'x') } },
        { Representation { QStringLiteral("public.tiff"), QByteArray(8'388'609, 'y') } } });
    // 8,388,608 + 8,388,609 = 16,777,217, one over the limit, though each item alone would fit.
    EXPECT_FALSE(CapturePolicy::withinLimit(split.byteCount()));
}
