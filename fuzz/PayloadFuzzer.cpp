// Stored payloads from the history file: decoding never aborts, never exceeds the capture limit, and what
// decodes encodes back to the same payload.
#include "model/CapturePolicy.h"
#include "model/ClipboardPayload.h"

#include <cstdlib>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto decoded = ClipboardPayload::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!decoded)
        return 0;
    if (!CapturePolicy::withinLimit(decoded->byteCount()))
        std::abort();
    (void)decoded->kind();
    (void)decoded->plainText();
    (void)decoded->fileURLs();
    (void)decoded->fingerprint();
    const auto again = ClipboardPayload::decode(decoded->encode());
    if (!again || *again != *decoded)
        std::abort();
    return 0;
}
