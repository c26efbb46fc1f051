// The detectors run on every copied text: sensitive content (with the web-token scan checked against the
// regular expression it replaces) and code.
#include "model/TextScan.h"
#include "rules/CodeDetector.h"
#include "rules/SensitiveContent.h"

#include <QRegularExpression>
#include <cstdlib>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto reason = SensitiveContent::reason(text);
    if (reason != SensitiveContent::Reason::privateKey && reason != SensitiveContent::Reason::accessToken) {
        static const QRegularExpression webToken(
            QStringLiteral(R"(\beyJ[A-Za-z0-9_-]{8,}\.eyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\b)"),
            QRegularExpression::UseUnicodePropertiesOption);
        const QString candidate = TextScan::trimmed(TextScan::graphemePrefix(text, 65'536));
        if (webToken.match(candidate).hasMatch() != (reason == SensitiveContent::Reason::webToken))
            std::abort();
    }
    (void)CodeDetector::isCode(text, QStringLiteral("org.example.editor"));
    (void)CodeDetector::score(text);
    return 0;
}
