#pragma once

struct sqlite3;

namespace velmo {

// An immediate write transaction: begun on construction, rolled back on destruction unless committed.
// A failed rollback is discarded so that the error that caused it is the one reported.
class SqliteTransaction {
public:
    explicit SqliteTransaction(sqlite3* db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();

private:
    sqlite3* m_db;
    bool m_open = false;
};

} // namespace velmo
