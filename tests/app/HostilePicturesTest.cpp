#include "capture/PasteboardMerge.h"
#include "images/ImageDecoding.h"
#include "support/PeakMemory.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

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

// Pictures whose ancillary chunk claims 1.5 GiB the file does not hold: every road refuses them before a decoder
// reserves the claim.
TEST(HostilePicturesTest, ChunksClaimingMoreThanTheFileHoldsAreRefusedWithoutReservingTheClaim)
{
    velmo::test::expectClaimingPicturesRefused(roadsTaking, 4);
}

} // namespace
