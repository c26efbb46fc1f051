#include "model/ClipboardPayload.h"
#include "store/ClipImages.h"
#include "support/PeakMemory.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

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

// Pictures whose ancillary chunk claims 1.5 GiB the file does not hold: every road refuses them before a decoder
// reserves the claim.
TEST(ClipImagesHostileTest, ChunksClaimingMoreThanTheFileHoldsAreRefusedWithoutReservingTheClaim)
{
    velmo::test::expectClaimingPicturesRefused(roadsTaking, 5);
}

} // namespace
