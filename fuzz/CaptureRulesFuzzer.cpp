// Capture rules from the settings file: decoding never crashes, what decodes encodes back, and the rules apply
// to a payload made from the rest of the input.
#include "rules/CaptureRules.h"

#include <cstdlib>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    const QByteArray json = cut < 0 ? bytes : bytes.left(cut);
    const auto rules = CaptureRules::decode(json);
    const QString text = QString::fromUtf8(cut < 0 ? QByteArray() : bytes.mid(cut + 1));
    (void)CaptureRules::cleanURL(text);
    if (!rules)
        return 0;
    const auto again = CaptureRules::decode(rules->encode());
    if (!again || *again != *rules)
        std::abort();
    const ClipboardPayload payload({ { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } });
    (void)rules->apply(payload);
    (void)rules->retentionPolicy();
    return 0;
}
