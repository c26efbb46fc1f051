/*
 * Runs BEGIN IMMEDIATE, COMMIT and ROLLBACK for one scope; the open flag falls only after COMMIT
 * succeeds, so a failed commit is still rolled back.
 */
#include "store/SqliteTransaction.h"

#include "store/SqliteStatement.h"

#include <sqlite3.h>

namespace velmo {

SqliteTransaction::SqliteTransaction(sqlite3* db)
    : m_db(db)
{
    SqliteStatement(db, QStringLiteral("BEGIN IMMEDIATE")).run();
    m_open = true;
}

SqliteTransaction::~SqliteTransaction()
{
    // After some errors SQLite has already rolled back by itself and is in autocommit mode again.
    if (m_open && sqlite3_get_autocommit(m_db) == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit()
{
    SqliteStatement(m_db, QStringLiteral("COMMIT")).run();
    m_open = false;
}

} // namespace velmo
