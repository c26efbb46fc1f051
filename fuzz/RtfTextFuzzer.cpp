// Rich text from other applications: the plain-text reading never crashes or hangs.
#include "capture/RtfText.h"

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)RtfText::plainText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
