#include "app/PermissionSummary.h"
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
