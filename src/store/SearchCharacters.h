#pragma once

#include <QString>

struct sqlite3;

namespace velmo {

// The character index of the history: an FTS5 table holding, for each item's preview, one token per CJK
// character and per character that is neither a letter, a mark nor a digit (punctuation, symbols, white
// space). The word index cannot find those: it drops the separators and keeps CJK runs whole. A search by
// such characters reads the items holding all of them from this table and tests only those against the
// preview, instead of scanning every preview.
class SearchCharacters {
public:
    // The table, in one definition for its creation, its rebuild and the upgrade of older files. Its rows
    // share their rowid with the item's row of the word index; it keeps no copy of the text.
    static const char* tableDefinition();
    // Registers the tokenizer on the connection; the table cannot be read or written without it.
    static void install(sqlite3* db);
    // Whether the character has a token in the index.
    static bool isIndexed(char32_t c);
    // The match expression for the items whose preview holds every indexed character of the text (at most
    // a few of them, which is enough to narrow the candidates); empty when the text has none.
    static QString matchExpression(const QString& text);
    // Whether the text is one indexed character: its matches need no test against the preview.
    static bool isSingleIndexedCharacter(const QString& text);
};

} // namespace velmo
