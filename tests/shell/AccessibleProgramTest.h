#pragma once

#include "AtSpiReader.h"
#include "support/ProgramTest.h"
#include "support/RequiredTool.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

namespace velmo::test {

// The built program under openbox with the desktop's accessibility bus up, brought by its launcher as a desktop
// session does (the suite's session bus starts no service on demand), and the usual settings. Skipped where
// at-spi2-core is not installed.
class AccessibleProgramTest : public ProgramTest {
protected:
    // `serverArgs` go to the X server (a screen of another size).
    explicit AccessibleProgramTest(const QStringList& serverArgs = {})
        : ProgramTest(WindowManager::openbox, serverArgs)
    {
    }
    void SetUp() override
    {
        VELMO_REQUIRE_TOOL(
            !QStandardPaths::findExecutable(QStringLiteral("at-spi-bus-launcher"), { QStringLiteral("/usr/libexec") })
                 .isEmpty(),
            "the desktop's accessibility bus (at-spi2-core)");
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(AtSpiReader::launchBus([this](const QString& launcher, const QStringList& args) {
            return program.startHelper(launcher, args);
        })) << "the accessibility bus did not come up";
        program.usualSettings();
    }
};

} // namespace velmo::test
