/*
 * Finds text by single characters that word search misses, in two halves that must agree on which
 * characters count. On the index side, FTS5 calls the tokenizer, which decodes UTF-8 and emits one
 * token per distinct indexed character of a document. On the query side, the search text becomes
 * quoted characters joined by AND. Both halves ask the same isIndexed test, so a query never
 * demands a character that has no token. The tokenizer must be installed on a connection before
 * the table is created, read or written there.
 */
#include "store/SearchCharacters.h"

#include "store/SqliteStatement.h"

#include <QChar>
#include <QStringList>
#include <algorithm>
#include <bitset>
#include <sqlite3.h>
#include <unordered_set>
#include <vector>

namespace velmo {

namespace {

    // Enough characters to narrow the candidates: every candidate is tested against the preview anyway.
    constexpr int kMatchedCharacters = 8;

    // Kana, Hangul syllables and the ideograph blocks, including those above U+FFFF.
    bool isCJK(char32_t c)
    {
        return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
            || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F);
    }

    // Decodes one UTF-8 sequence at text[at]; answers its code point and length. Invalid bytes read as
    // one-byte U+FFFD so that the tokenizer always moves on.
    std::pair<char32_t, int> decode(const unsigned char* text, int at, int size)
    {
        const unsigned char lead = text[at];
        if (lead < 0x80)
            return { lead, 1 };
        int length = 0;
        char32_t c = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        } else {
            return { 0xFFFD, 1 };
        }
        // A sequence cut off by the end of the text must not be read past it. Moving on by one
        // byte lets the bytes after a bad lead be judged on their own.
        if (at + length > size)
            return { 0xFFFD, 1 };
        for (int i = 1; i < length; ++i) {
            const unsigned char next = text[at + i];
            if ((next & 0xC0) != 0x80)
                return { 0xFFFD, 1 };
            // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes (0x03 << 6) |
            // 0x29 = 0xE9.
            c = (c << 6) | (next & 0x3F);
        }
        return { c, length };
    }

    // The tokenizer keeps no state: one shared object stands for every table that uses it.
    int createTokenizer(void*, const char**, int, Fts5Tokenizer** out)
    {
        static int shared = 0;
        *out = reinterpret_cast<Fts5Tokenizer*>(&shared);
        return SQLITE_OK;
    }

    void deleteTokenizer(Fts5Tokenizer*) { }

    int tokenize(Fts5Tokenizer*, void* context, int flags, const char* text, int size,
        int (*token)(void*, int, const char*, int, int, int))
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        // A document's characters are passed once each: the index keeps no positions, and a preview of
        // thousands of characters holds few distinct ones.
        const bool document = (flags & FTS5_TOKENIZE_DOCUMENT) != 0;
        std::bitset<128> seenAscii;
        std::unordered_set<char32_t> seen;
        for (int at = 0; at < size;) {
            const auto [c, length] = decode(bytes, at, size);
            const int start = at;
            at += length;
            if (!SearchCharacters::isIndexed(c))
                continue;
            // Only documents drop repeats here; a query reaches this point with its repeats
            // already removed by matchExpression.
            if (document) {
                if (c < 128) {
                    if (seenAscii.test(c))
                        continue;
                    seenAscii.set(c);
                } else if (!seen.insert(c).second) {
                    continue;
                }
            }
            // The token is the character's own bytes in the text, with its start and end offsets.
            // Any code but SQLITE_OK from the callback stops the work and goes back to FTS5.
            const int rc = token(context, 0, text + start, length, start, at);
            if (rc != SQLITE_OK)
                return rc;
        }
        return SQLITE_OK;
    }

} // namespace

// The tokenizer name must match the one given in install. With detail=none FTS5 cannot match
// phrases of several tokens, which is why matchExpression puts each character in a phrase of its
// own.
const char* SearchCharacters::tableDefinition()
{
    return "CREATE VIRTUAL TABLE clip_chars USING fts5(preview, content='', detail=none, columnsize=0, "
           "tokenize='velmo_chars')";
}

void SearchCharacters::install(sqlite3* db)
{
    fts5_api* api = nullptr;
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK)
            throw SqliteStatement::connectionError(db);
        // FTS5 hands over its API by writing through this pointer, and only if the type string
        // matches. The step's result is not needed: a failure leaves api null, which is tested
        // below.
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
    }
    if (!api || api->iVersion < 2)
        throw StoreError::sqlite(QStringLiteral("The full-text search module is missing."));
    fts5_tokenizer tokenizer { createTokenizer, deleteTokenizer, tokenize };
    if (api->xCreateTokenizer(api, "velmo_chars", nullptr, &tokenizer, nullptr) != SQLITE_OK)
        throw SqliteStatement::connectionError(db);
}

bool SearchCharacters::isIndexed(char32_t c)
{
    if (c == 0)
        return false;
    // CJK characters are letters to Unicode, so they need their own test: U+4E2D and "-" are
    // indexed, "a" and "7" are not.
    return isCJK(c) || !(QChar::isLetterOrNumber(c) || QChar::isMark(c));
}

QString SearchCharacters::matchExpression(const QString& text)
{
    QStringList phrases;
    std::vector<char32_t> taken;
    // UCS-4 keeps a surrogate pair as one character, as the tokenizer sees it. For a-b "c"- the
    // letters and repeats fall away, leaving "-" AND " " AND """".
    for (const char32_t c : text.toUcs4()) {
        if (!isIndexed(c) || std::find(taken.begin(), taken.end(), c) != taken.end())
            continue;
        taken.push_back(c);
        const QString character = QString::fromUcs4(&c, 1);
        // Inside a quoted phrase only the quotation mark itself needs escaping, by doubling.
        phrases.append(QLatin1Char('"') + (character == QLatin1String("\"") ? QStringLiteral("\"\"") : character)
            + QLatin1Char('"'));
        if (phrases.size() == kMatchedCharacters)
            break;
    }
    return phrases.join(QStringLiteral(" AND "));
}

bool SearchCharacters::isSingleIndexedCharacter(const QString& text)
{
    const QList<uint> characters = text.toUcs4();
    return characters.size() == 1 && isIndexed(characters.first());
}

} // namespace velmo
