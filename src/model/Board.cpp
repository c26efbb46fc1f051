/*
 * Cleans board names, wraps colour indexes, and compares boards so that canonically equivalent
 * text counts as equal, with a hash that agrees.
 */
#include "model/Board.h"

#include "model/TextScan.h"

namespace velmo {

QString Board::clean(const QString& name)
{
    const QString trimmed = TextScan::trimmed(name);
    if (trimmed.isEmpty())
        return QStringLiteral("Untitled");
    return TextScan::graphemePrefix(trimmed, 40);
}

// A C++ remainder takes the sign of the dividend: -1 % 9 is -1, and adding 9 before reducing again
// gives 8.
int Board::paletteIndex(int color) { return ((color % paletteSize) + paletteSize) % paletteSize; }

bool Board::operator==(const Board& o) const
{
    return TextScan::canonicallyEqual(id, o.id) && TextScan::canonicallyEqual(name, o.name) && color == o.color;
}

size_t qHash(const Board& board, size_t seed)
{
    // Hash the canonical form so that boards equal under canonical equivalence hash alike.
    return qHashMulti(seed, board.id.normalized(QString::NormalizationForm_D),
        board.name.normalized(QString::NormalizationForm_D), board.color);
}

} // namespace velmo
