#include "model/ClipboardPayload.h"
#include "store/ClipImages.h"
#include "support/PeakMemory.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QString kFixtures = QStringLiteral(VELMO_FIXTURES "/pictures/");

ClipboardPayload pictureCopy(const QByteArray& png)
{
    return ClipboardPayload({ { { QStringLiteral("public.png"), png } } });
}

ClipboardPayload fileCopy(const QString& path)
{
    return ClipboardPayload({ { { QStringLiteral("public.file-url"), QUrl::fromLocalFile(path).toEncoded() } } });
}

// How many of the store's picture roads (thumbnail, preview, size text) took the picture in the file: each one that
// reads a size or pixels from it, as copied bytes or as a copied file.
int roadsTaking(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    const QByteArray bytes = file.readAll();
    int taken = 0;
    taken += !ClipImages::thumbnailData(pictureCopy(bytes)).isEmpty();
    taken += ClipImages::previewPicture(pictureCopy(bytes)).has_value();
    taken += ClipImages::previewPicture(fileCopy(path)).has_value();
    taken += !ClipImages::detail(pictureCopy(bytes)).isEmpty();
    taken += ClipImages::detail(fileCopy(path)).contains(QChar(0x00D7));
    return taken;
}

// Pictures whose text, suggested-palette or other ancillary chunk claims 1.5 GiB the file does not hold: every
// road refuses them before a decoder reserves the claim (measured in a child process, whose peak memory would
// otherwise rise by the claim).
TEST(ClipImagesHostileTest, ChunksClaimingMoreThanTheFileHoldsAreRefusedWithoutReservingTheClaim)
{
    // Every road takes a sound picture of the same size.
    velmo::test::TempDir dir;
    QFile sound(dir.filePath(QStringLiteral("sound.png")));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.write(velmo::test::pngOf(1, 1));
    sound.close();
    ASSERT_EQ(roadsTaking(sound.fileName()), 5);

    for (const char* name :
        { "text-claims-1.5GiB.png", "ztxt-claims-1.5GiB.png", "itxt-claims-1.5GiB.png", "splt-claims-1.5GiB.png" }) {
        SCOPED_TRACE(name);
        const auto growth = velmo::test::peakGrowthInChildKiB([&] {
            if (roadsTaking(kFixtures + QString::fromLatin1(name)) != 0)
                ::_exit(2);
        });
        ASSERT_TRUE(growth.has_value()) << "the child failed: a road took the picture, or it did not finish";
        EXPECT_LT(*growth, 64 * 1024) << "peak memory rose by " << *growth << " KiB";
    }
}

} // namespace
