#pragma once

#include "model/Clip.h"

#include <QString>
#include <optional>

namespace velmo {

// How a card and the preview bubble show an item: a finer class than its kind.
enum class ClipPresentation { text = 0, image = 1, link = 2, color = 3, code = 4, file = 5, video = 6, files = 7 };

namespace ClipPresentations {
    std::optional<ClipPresentation> fromRawValue(int raw);
    QString label(ClipPresentation presentation);
    QString symbol(ClipPresentation presentation);

    // For a stored item: its stored code flag decides about code.
    ClipPresentation classify(const Clip& clip);
    // isCode: the text has been found to be code (the code detector lives with the capture rules, so the
    // caller that wants detection runs it and passes its answer).
    ClipPresentation classify(ClipKind kind, const QString& preview, bool isCode);
    // The colour 0xRRGGBB a text names in the "#RRGGBB" form, on its first non-empty line.
    std::optional<quint32> hexValue(const QString& text);
} // namespace ClipPresentations

} // namespace velmo
