#pragma once

#include "platform/FolderWatcher.h"

#include <QDir>

namespace velmo::test {

// A folder watcher driven by the test: watch() accepts any existing folder, and changed() / gone() announce
// what the test says happened to the watched folder (nothing while no folder is watched).
class FakeFolderWatcher final : public FolderWatcher {
    Q_OBJECT
public:
    bool watch(const QString& path) override
    {
        unwatch();
        if (path.isEmpty() || !QDir(path).exists())
            return false;
        m_path = path;
        return true;
    }
    void unwatch() override { m_path.clear(); }

    QString watched() const { return m_path; }
    void changed()
    {
        if (!m_path.isEmpty())
            Q_EMIT entriesChanged();
    }
    void gone()
    {
        if (m_path.isEmpty())
            return;
        m_path.clear(); // the watch ends with its folder
        Q_EMIT folderGone();
    }

private:
    QString m_path;
};

} // namespace velmo::test
