/*
 * Injects disk failures under SQLite by standing between it and the system's own VFS. SQLite opens
 * a file through the registered table and gets a wrapper with the real file's state directly
 * behind it; later calls on that file go through a second table that unwraps and forwards them.
 * Opens, writes and syncs first ask one shared counter whether to fail. A test creates the object
 * before it opens connections and arms it around the calls of interest; SQLite and the open files
 * hold pointers into the object while it lives.
 */
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace velmo::test {

// A VFS that hands every call to the system's own and, once armed, fails the Nth call of one kind (a write, a
// sync or an open) the way a full or failing disk does, and every later call of that kind until disarmed, as a
// disk that stays full. A short write stores half the bytes before it fails. While it lives it is the default
// VFS, so every connection the store opens goes through it; the system's own stays reachable by its name.
class FailingVfs {
public:
    enum class Call { write, sync, open };
    enum class Failure { full, ioError, shortWrite };

    FailingVfs()
    {
        // Has to come before the registration below, which changes what the default is.
        m_real = sqlite3_vfs_find(nullptr);
        m_vfs.iVersion = 1;
        // SQLite allocates this many bytes for a file it opens: the wrapper, then the room the
        // real VFS asks for. Without the second part the real open would write past the block.
        m_vfs.szOsFile = int(sizeof(File)) + m_real->szOsFile;
        m_vfs.mxPathname = m_real->mxPathname;
        m_vfs.zName = "velmo-failing";
        // The callbacks are plain functions with no object of their own; self() gets back to this
        // one from here.
        m_vfs.pAppData = this;
        m_vfs.xOpen = &FailingVfs::open;
        m_vfs.xDelete = [](sqlite3_vfs* vfs, const char* name, int syncDir) {
            // The real VFS is handed its own table, not this one, since its functions may read
            // their own data from it.
            return self(vfs)->m_real->xDelete(self(vfs)->m_real, name, syncDir);
        };
        m_vfs.xAccess = [](sqlite3_vfs* vfs, const char* name, int flags, int* out) {
            return self(vfs)->m_real->xAccess(self(vfs)->m_real, name, flags, out);
        };
        m_vfs.xFullPathname = [](sqlite3_vfs* vfs, const char* name, int size, char* out) {
            return self(vfs)->m_real->xFullPathname(self(vfs)->m_real, name, size, out);
        };
        m_vfs.xDlOpen
            = [](sqlite3_vfs* vfs, const char* name) { return self(vfs)->m_real->xDlOpen(self(vfs)->m_real, name); };
        m_vfs.xDlError
            = [](sqlite3_vfs* vfs, int size, char* out) { self(vfs)->m_real->xDlError(self(vfs)->m_real, size, out); };
        m_vfs.xDlSym = [](sqlite3_vfs* vfs, void* handle, const char* name) {
            return self(vfs)->m_real->xDlSym(self(vfs)->m_real, handle, name);
        };
        m_vfs.xDlClose = [](sqlite3_vfs* vfs, void* handle) { self(vfs)->m_real->xDlClose(self(vfs)->m_real, handle); };
        m_vfs.xRandomness = [](sqlite3_vfs* vfs, int size, char* out) {
            return self(vfs)->m_real->xRandomness(self(vfs)->m_real, size, out);
        };
        m_vfs.xSleep
            = [](sqlite3_vfs* vfs, int micros) { return self(vfs)->m_real->xSleep(self(vfs)->m_real, micros); };
        m_vfs.xCurrentTime
            = [](sqlite3_vfs* vfs, double* out) { return self(vfs)->m_real->xCurrentTime(self(vfs)->m_real, out); };
        m_vfs.xGetLastError = [](sqlite3_vfs* vfs, int size, char* out) {
            return self(vfs)->m_real->xGetLastError(self(vfs)->m_real, size, out);
        };
        // Comes last because SQLite may use the table from here on; the 1 makes it the default.
        sqlite3_vfs_register(&m_vfs, 1);
    }
    // Every connection through this VFS must be closed first.
    ~FailingVfs()
    {
        sqlite3_vfs_unregister(&m_vfs);
        // Names the real VFS as default again, rather than leaving the choice to SQLite once the
        // default is gone.
        sqlite3_vfs_register(m_real, 1);
    }
    // A copy's pAppData would still point at the first object, and SQLite knows only the first
    // one's table.
    FailingVfs(const FailingVfs&) = delete;
    FailingVfs& operator=(const FailingVfs&) = delete;

    // Counts calls of `call` from now on; the `nth` and every later one fails with `failure` (0: none fails).
    void arm(Call call, Failure failure, int nth)
    {
        m_calls = 0;
        m_failed = 0;
        m_failure = failure;
        m_nth = nth;
        m_call = call;
        // Set last, so that a thread which finds a disarmed object armed also finds the new
        // counters and settings. With nth 3, five calls of the kind leave calls() at 5 and
        // failed() at 3.
        m_armed = true;
    }
    // Keeps the counts, so calls() and failed() can still be read afterwards.
    void disarm() { m_armed = false; }
    // Calls of the armed kind since arm(), and how many of them failed.
    int calls() const { return m_calls; }
    int failed() const { return m_failed; }

private:
    struct File {
        // Must stay the first member: SQLite passes only a sqlite3_file*, which file() casts back
        // to the wrapper.
        sqlite3_file base;
        FailingVfs* owner;
        sqlite3_file* real;
    };
    static FailingVfs* self(sqlite3_vfs* vfs) { return static_cast<FailingVfs*>(vfs->pAppData); }
    static File* file(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

    // Whether this call of `call` fails.
    bool fails(Call call)
    {
        if (!m_armed || m_call != call)
            return false;
        // One atomic step, so calls from two threads never get the same number. Calls of other
        // kinds, or made while disarmed, are not counted.
        const int n = ++m_calls;
        if (m_nth <= 0 || n < m_nth)
            return false;
        ++m_failed;
        return true;
    }
    // For writes only; a short write reports a full disk too.
    int failureCode() const { return m_failure == Failure::ioError ? SQLITE_IOERR_WRITE : SQLITE_FULL; }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* out, int flags, int* outFlags)
    {
        FailingVfs* owner = self(vfs);
        File* wrapped = file(out);
        // SQLite closes a file whose pMethods is set even when its open failed, so the injected
        // failure below must leave it null.
        std::memset(wrapped, 0, sizeof(File));
        if (owner->fails(Call::open))
            return SQLITE_CANTOPEN;
        wrapped->owner = owner;
        // The real file's state starts right behind the wrapper, in the room szOsFile reserved.
        wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
        const int rc = owner->m_real->xOpen(owner->m_real, name, wrapped->real, flags, outFlags);
        if (wrapped->real->pMethods == nullptr)
            return rc; // SQLite calls no method of a file without them
        // Set even if rc is an error: the real file has methods then, and SQLite's close must
        // reach it.
        wrapped->base.pMethods = &kMethods;
        return rc;
    }

    static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
    {
        File* wrapped = file(f);
        FailingVfs* owner = wrapped->owner;
        if (owner->fails(Call::write)) {
            // Of 4096 bytes, 2048 land at the offset; a write of one byte stores nothing. The call
            // fails whatever this partial write returns.
            if (owner->m_failure == Failure::shortWrite && amount > 1)
                wrapped->real->pMethods->xWrite(wrapped->real, data, amount / 2, offset);
            return owner->failureCode();
        }
        return wrapped->real->pMethods->xWrite(wrapped->real, data, amount, offset);
    }

    static int sync(sqlite3_file* f, int flags)
    {
        File* wrapped = file(f);
        // Here a short write counts as an I/O error, unlike in failureCode().
        if (wrapped->owner->fails(Call::sync))
            return wrapped->owner->m_failure == Failure::full ? SQLITE_FULL : SQLITE_IOERR_FSYNC;
        return wrapped->real->pMethods->xSync(wrapped->real, flags);
    }

    static sqlite3_file* real(sqlite3_file* f) { return file(f)->real; }

    // The entries are matched by position, so their order must follow sqlite3_io_methods. Version
    // 3 announces the shared-memory methods, which WAL needs, and the memory-mapping ones. Only
    // write and sync can fail on purpose; reads, truncation and locks pass through even while
    // armed.
    static inline const sqlite3_io_methods kMethods = {
        3,
        [](sqlite3_file* f) {
            sqlite3_file* r = real(f);
            return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
        },
        [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
            return real(f)->pMethods->xRead(real(f), data, amount, offset);
        },
        &FailingVfs::write,
        [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
        &FailingVfs::sync,
        [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
        [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
        [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        },
        [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); },
        [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
            return real(f)->pMethods->xFetch(real(f), offset, amount, out);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
            return real(f)->pMethods->xUnfetch(real(f), offset, page);
        },
    };

    sqlite3_vfs m_vfs {};
    sqlite3_vfs* m_real = nullptr;
    // Atomic because connections may run on other threads than the test that arms and reads the
    // counts.
    std::atomic<bool> m_armed { false };
    std::atomic<int> m_calls { 0 };
    std::atomic<int> m_failed { 0 };
    std::atomic<int> m_nth { 0 };
    std::atomic<Call> m_call { Call::write };
    std::atomic<Failure> m_failure { Failure::full };
};

} // namespace velmo::test
