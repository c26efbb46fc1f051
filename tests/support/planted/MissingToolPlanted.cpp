// Tests whose tools are missing on purpose, for tests/support/test-planted.py: under CI each fails and names
// its tool, elsewhere each is skipped, naming it; neither way does a test run past its missing tool.
#include "support/RequiredTool.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

TEST(MissingToolPlanted, InTheBody)
{
    VELMO_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("velmo-planted-absent-tool")).isEmpty(),
        "velmo-planted-absent-tool");
    ADD_FAILURE() << "ran past its missing tool";
}

struct MissingToolPlantedInSetUp : ::testing::Test {
    void SetUp() override { VELMO_REQUIRE_TOOL(false, "velmo-planted-setup-tool"); }
};

TEST_F(MissingToolPlantedInSetUp, NeverRunsItsBody) { ADD_FAILURE() << "ran past its missing tool"; }

TEST(MissingToolPlanted, APresentToolLetsTheTestRun)
{
    VELMO_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("sh")).isEmpty(), "sh");
    SUCCEED();
}

} // namespace
