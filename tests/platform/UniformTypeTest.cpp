/*
 * Pins what UniformType answers for known and unknown types: whether one conforms to another, and
 * which type a file extension, a MIME type or an identifier leads to. The tests share no state,
 * and the tables name the failing row in their messages, so rows can be added in whatever order
 * suits.
 */
#include "platform/UniformType.h"

#include <gtest/gtest.h>

using namespace velmo;

// Conformance runs one way, from the special type to the general: public.png conforms to
// public.image, but public.image does not conform to public.png. A known type conforms to itself,
// as public.tiff shows, while an unknown or empty identifier gives false.
TEST(UniformType, ConformanceFollowsTheParentGraph)
{
    struct Case {
        const char* type;
        const char* parent;
        bool conforms;
    };
    const Case cases[] = {
        { "public.png", "public.image", true },
        { "public.png", "public.data", true },
        { "public.png", "public.item", true },
        { "public.heic", "public.image", true },
        { "com.apple.icns", "public.image", true },
        { "com.apple.quicktime-movie", "public.movie", true },
        { "public.mpeg-4", "public.movie", true },
        { "public.mp3", "public.movie", false },
        { "public.utf8-plain-text", "public.text", true },
        { "public.html", "public.plain-text", false },
        { "public.file-url", "public.url", true },
        { "com.adobe.pdf", "public.image", false },
        { "public.tiff", "public.tiff", true },
        { "public.image", "public.png", false },
        { "com.example.unknown", "public.data", false },
        { "public.png", "com.example.unknown", false },
        { "", "public.item", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(UniformType::conforms(QString::fromLatin1(c.type), QString::fromLatin1(c.parent)), c.conforms)
            << c.type << " -> " << c.parent;
}

TEST(UniformType, ExtensionAndMimeLookups)
{
    // Case does not matter for extensions. The way back may differ, though: JPG leads to
    // public.jpeg, whose preferred extension, checked below, is jpeg.
    EXPECT_EQ(UniformType::fromFilenameExtension(QStringLiteral("JPG"))->identifier(), QStringLiteral("public.jpeg"));
    EXPECT_EQ(UniformType::fromFilenameExtension(QStringLiteral("mov"))->identifier(),
        QStringLiteral("com.apple.quicktime-movie"));
    EXPECT_FALSE(UniformType::fromFilenameExtension(QString()));
    EXPECT_FALSE(UniformType::fromFilenameExtension(QStringLiteral("nosuchext")));
    // The second argument narrows the search to types conforming to it, so png finds nothing among
    // movies.
    EXPECT_FALSE(UniformType::fromFilenameExtension(QStringLiteral("png"), QStringLiteral("public.movie")));

    EXPECT_EQ(UniformType::fromIdentifier(QStringLiteral("public.jpeg"))->preferredFilenameExtension(),
        QStringLiteral("jpeg"));
    EXPECT_EQ(
        UniformType::fromIdentifier(QStringLiteral("public.png"))->preferredMimeType(), QStringLiteral("image/png"));
    // A known type may have no extension; that is an empty string, not a missing type.
    EXPECT_TRUE(UniformType::fromIdentifier(QStringLiteral("public.url"))->preferredFilenameExtension().isEmpty());

    struct Case {
        const char* mime;
        const char* identifier; // nullptr: unknown
    };
    // The charset decides only for plain text: with utf-8, in either case and with or without a
    // space before it, the type is public.utf8-plain-text, without it public.plain-text. For HTML
    // the parameter changes nothing.
    const Case cases[] = {
        { "image/png", "public.png" },
        { "text/plain;charset=utf-8", "public.utf8-plain-text" },
        { "text/plain; charset=UTF-8", "public.utf8-plain-text" },
        { "text/plain", "public.plain-text" },
        { "text/html", "public.html" },
        { "text/html;charset=utf-8", "public.html" },
        { "text/uri-list", "public.file-url" },
        { "application/pdf", "com.adobe.pdf" },
        { "application/x-unknown", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases) {
        const auto type = UniformType::fromMimeType(QString::fromLatin1(c.mime));
        if (c.identifier) {
            // ASSERT, because the next line dereferences the result.
            ASSERT_TRUE(type) << c.mime;
            EXPECT_EQ(type->identifier(), QString::fromLatin1(c.identifier)) << c.mime;
        } else {
            EXPECT_FALSE(type) << c.mime;
        }
    }
}
