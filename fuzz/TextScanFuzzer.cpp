// Text scanning: the first n user-perceived characters read in windows are the first n of a whole-text
// analysis, and no character is a lone half of a surrogate pair. The first byte picks n.
#include "model/TextScan.h"

#include <cstdlib>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype count = data[0] % 16 + 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = TextScan::decodeUtf8(bytes).value_or(QString::fromUtf8(bytes));
    const QList<qsizetype> starts = TextScan::graphemeStarts(text);
    if (TextScan::graphemeCount(text) != starts.size())
        std::abort();
    for (qsizetype i = 1; i < starts.size(); ++i)
        if (text[starts[i] - 1].isHighSurrogate() && text[starts[i]].isLowSurrogate())
            std::abort();
    const QString expected = count < starts.size() ? text.left(starts[count]) : text;
    if (TextScan::graphemePrefix(text, count) != expected)
        std::abort();
    (void)TextScan::parseUrl(text);
    (void)TextScan::splitLines(text);
    (void)TextScan::trimmed(text);
    return 0;
}
