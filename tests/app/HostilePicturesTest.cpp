#include "app/ImageDecoding.h"
#include "app/PasteboardMerge.h"
#include "support/PeakMemory.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QString kFixtures = QStringLiteral(VELMO_FIXTURES "/pictures/");

// How many of the application's decoding roads took the picture in the file: each one that reads a size or pixels
// from it, as copied bytes or as a copied file.
int roadsTaking(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    const QByteArray bytes = file.readAll();
    int taken = 0;
    taken += ImageDecoding::headerSize(bytes).has_value();
    taken += ImageDecoding::decode(bytes, 64).has_value();
    taken += ImageDecoding::decodeFile(path, 64).has_value();
    taken += PasteboardMerge::measurePicture(bytes).has_value();
    return taken;
}

// Pictures whose text, suggested-palette or other ancillary chunk claims 1.5 GiB the file does not hold: every
// road refuses them before a decoder reserves the claim (measured in a child process, whose peak memory would
// otherwise rise by the claim).
TEST(HostilePicturesTest, ChunksClaimingMoreThanTheFileHoldsAreRefusedWithoutReservingTheClaim)
{
    // Every road takes a sound picture of the same size.
    velmo::test::TempDir dir;
    QFile sound(dir.filePath(QStringLiteral("sound.png")));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.write(velmo::test::pngOf(1, 1));
    sound.close();
    ASSERT_EQ(roadsTaking(sound.fileName()), 4);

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
