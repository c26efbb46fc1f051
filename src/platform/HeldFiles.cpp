/*
 * One process-wide table behind a mutex serves every call: hold() and release() add and remove the
 * entries isHeld() searches, and keepOpen() records descriptors without closing them.
 */
#include "platform/HeldFiles.h"

#include <QList>
#include <mutex>

namespace velmo::HeldFiles {

namespace {
    struct Table {
        std::mutex mutex;
        QList<Identity> held; // one entry per hold; a handful at most
        QList<int> kept;
    };

    Table& table()
    {
        static Table instance;
        return instance;
    }
} // namespace

void hold(const Identity& file)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.held.append(file);
}

void release(const Identity& file)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Removes a single match: after two holds, one release leaves the file held; an unknown file
    // changes nothing.
    t.held.removeOne(file);
}

bool isHeld(const Identity& file)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.held.contains(file);
}

void keepOpen(int fd)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.kept.append(fd);
}

} // namespace velmo::HeldFiles
