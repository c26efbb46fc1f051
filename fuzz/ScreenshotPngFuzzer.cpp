// The head of a PNG file in the screenshot folder, read for the tool that wrote it; and file names.
#include "platform/freedesktop/LinuxScreenshotDetector.h"

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)LinuxScreenshotDetector::pngSoftware(bytes);
    (void)LinuxScreenshotDetector::hasScreenshotName(QString::fromUtf8(bytes.left(256)));
    return 0;
}
