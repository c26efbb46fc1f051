// Picture bytes from outside, as the structural check sees them before any decoder: the check over bytes and
// over a device must agree, never read outside the data, and leave the device where it stood.
#include "platform/PictureCheck.h"

#include <QBuffer>
#include <cstdlib>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const PictureCheck::Verdict fromBytes = PictureCheck::verdict(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (PictureCheck::verdict(buffer) != fromBytes || buffer.pos() != 0)
        std::abort();
    return 0;
}
