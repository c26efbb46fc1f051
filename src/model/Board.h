#pragma once

#include <QHashFunctions>
#include <QString>

namespace velmo {

// A pinboard. `color` indexes the nine pinboard colours, read modulo nine.
struct Board {
    QString id;
    QString name;
    int color = 0;

    // Trims white space and line breaks; an empty result becomes "Untitled"; at most 40 characters.
    static QString clean(const QString& name);
    // The colour a stored index stands for, 0 to 8: indexes wrap around, negative ones too.
    static int paletteIndex(int color);
    static constexpr int paletteSize = 9;

    bool operator==(const Board& o) const;
};

size_t qHash(const Board& board, size_t seed = 0);

} // namespace velmo
