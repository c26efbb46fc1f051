#pragma once

#include "model/ClipboardPayload.h"

#include <QString>

namespace velmo {

// One step of a paste in sequence: the payload and a short display text of its item (empty when none).
struct PasteStep {
    ClipboardPayload payload;
    QString label;

    bool operator==(const PasteStep&) const = default;
};

} // namespace velmo
