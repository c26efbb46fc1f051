#pragma once

#include <QtGlobal>

namespace velmo {

// The files this process keeps open under POSIX locks: the history and its -wal and -shm, whose locks SQLite holds.
// Closing any descriptor of a file drops every lock the process holds on it, so no other code of the process may
// open such a file; every opener of outside files asks here first (RegularFile does, for all of them). The table is
// the process's own, as the locks are. Any thread.
namespace HeldFiles {
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity&) const = default;
    };

    // Counted: a file two connections hold stays held until both let go.
    void hold(const Identity& file);
    void release(const Identity& file);
    bool isHeld(const Identity& file);
    // A descriptor that turned out to be of a held file (the path changed between the check and the open) stays
    // open for the life of the process: closing it would drop the locks.
    void keepOpen(int fd);
} // namespace HeldFiles

} // namespace velmo
