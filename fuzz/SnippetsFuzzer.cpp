// Text-shortcut rules: validating an abbreviation and matching typed text against abbreviations. The input is
// split at NUL bytes: the typed text, then the abbreviations.
#include "model/Snippets.h"

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    const QString typed = QString::fromUtf8(parts.first());
    QStringList abbreviations;
    for (qsizetype i = 1; i < parts.size() && i < 64; ++i) {
        abbreviations.append(QString::fromUtf8(parts[i]));
        (void)Snippets::validate(abbreviations.last());
    }
    (void)Snippets::match(typed, abbreviations);
    return 0;
}
