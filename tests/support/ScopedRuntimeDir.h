#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace velmo::test {

// XDG_RUNTIME_DIR pointed at a private folder (made, owner only) while the object lives, for code that keeps its
// temporary files there; the earlier value comes back when it goes.
class ScopedRuntimeDir {
public:
    explicit ScopedRuntimeDir(const QString& folder)
        : m_old(qgetenv("XDG_RUNTIME_DIR"))
    {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }
    ~ScopedRuntimeDir() { qputenv("XDG_RUNTIME_DIR", m_old); }
    ScopedRuntimeDir(const ScopedRuntimeDir&) = delete;
    ScopedRuntimeDir& operator=(const ScopedRuntimeDir&) = delete;

private:
    QByteArray m_old;
};

} // namespace velmo::test
