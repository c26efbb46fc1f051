#pragma once

#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace velmo::test {

// Whether a test whose tool is missing fails instead of skipping: CI (CI=true) installs every tool the suite
// names, so a tool missing there is a package that stopped being installed, and the tests it would switch off
// must not pass unseen. A developer's run still skips them, naming the tool.
inline bool missingToolFails() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

} // namespace velmo::test

// Where `present` is false, skips the test and names `tool`, or under CI fails it, naming the tool. Returns from
// the test's body or SetUp() as GTEST_SKIP() does.
#define VELMO_REQUIRE_TOOL(present, tool)                                                                              \
    if (present) {                                                                                                     \
    } else if (::velmo::test::missingToolFails())                                                                      \
        FAIL() << (tool) << " is missing, and a CI run does not skip the tests that need it";                          \
    else                                                                                                               \
        GTEST_SKIP() << "skipped: " << (tool) << " is missing"
