#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

// A permission the program lacks, with the features that wait for it (in the words the user sees).
struct MissingPermission {
    enum class Kind { accessibility, clipboard };
    Kind kind = Kind::accessibility;
    QStringList features;

    bool operator==(const MissingPermission&) const = default;
};

} // namespace velmo
