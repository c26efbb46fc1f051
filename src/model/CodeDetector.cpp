#include "model/CodeDetector.h"

namespace velmo::CodeDetector {

bool isCode(const QString& text, const QString& sourceID)
{
    // Filled in by the detector's own rules; until then nothing counts as code.
    Q_UNUSED(text);
    Q_UNUSED(sourceID);
    return false;
}

} // namespace velmo::CodeDetector
