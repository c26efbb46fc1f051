#pragma once

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmo::test {

// A private temporary folder that is removed after the test.
class TempDir {
public:
    TempDir() { EXPECT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace velmo::test
