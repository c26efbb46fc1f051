#include "app/permissions/PermissionSummary.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "support/PrivateXServer.h"

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

// An X server with XTEST and RECORD (as every usual desktop has) leaves no permission missing, whatever the
// user has turned on.
TEST(PermissionsX11, NothingIsMissingOnAServerWithTheKeyExtensions)
{
    PrivateXServer x;
    X11AccessibilityTrust trust(x.display());
    ASSERT_TRUE(trust.isTrusted());
    int explained = 0;
    trust.onExplain = [&] { ++explained; };
    PermissionSummary every;
    every.directPaste = every.sequenceWanted = every.snippetsOn = every.hasSnippets = every.capturing = true;
    EXPECT_TRUE(every.missing(trust).isEmpty());
    VelmoPermission(VelmoPermission::Kind::accessibility).requestAndOpenSettings(trust);
    EXPECT_EQ(explained, 0); // trusted: nothing to explain
}

// A server started without RECORD: trust is missing, the panel's entry names the features that need it, and
// asking for trust again and again explains the missing extension once.
TEST(PermissionsX11, AServerWithoutRecordIsExplainedOnce)
{
    PrivateXServer x({ QStringLiteral("-extension"), QStringLiteral("RECORD") });
    ASSERT_TRUE(x.isValid());
    X11AccessibilityTrust trust(x.display());
    EXPECT_FALSE(trust.isTrusted());
    // (This Xvfb leaves XTEST out together with RECORD.)
    EXPECT_TRUE(trust.missingExtensions().contains(QStringLiteral("RECORD")));
    int explained = 0;
    trust.onExplain = [&] { ++explained; };
    PermissionSummary wanted;
    wanted.directPaste = true;
    wanted.capturing = true;
    const auto missing = wanted.missing(trust);
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing.first().permission, VelmoPermission(VelmoPermission::Kind::accessibility));
    for (int i = 0; i < 3; ++i)
        VelmoPermission(VelmoPermission::Kind::accessibility).requestAndOpenSettings(trust);
    EXPECT_FALSE(trust.requestTrust());
    EXPECT_EQ(explained, 1);
}
