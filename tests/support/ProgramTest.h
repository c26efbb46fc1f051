#pragma once

#include "support/ProgramUnderTest.h"
#include "support/RequiredTool.h"

#include <gtest/gtest.h>

namespace velmo::test {

// A test of the built program: before each test its X server and home are ready and, where asked, openbox
// manages the screen (the test is skipped where openbox is not installed).
class ProgramTest : public ::testing::Test {
protected:
    enum class WindowManager { none, openbox };
    explicit ProgramTest(WindowManager wm = WindowManager::none, const QStringList& serverArgs = {})
        : program(serverArgs)
        , m_wm(wm)
    {
    }

    void SetUp() override
    {
        VELMO_REQUIRE_TOOL(
            m_wm != WindowManager::openbox || ProgramUnderTest::installed(QStringLiteral("openbox")), "openbox");
        ASSERT_TRUE(program.isReady());
        if (m_wm == WindowManager::openbox) {
            ASSERT_TRUE(program.startWindowManager());
        }
    }

    ProgramUnderTest program;

private:
    WindowManager m_wm;
};

} // namespace velmo::test
