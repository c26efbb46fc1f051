/*
 * Checks the permissions' texts and stored values, which of them asks for trust when requested,
 * and which ones a summary reports as missing. A FakeAccessibility takes the place of the trust
 * service: a test sets its trusted flag, passes it in and reads its requests counter. The summary
 * is tested as a table that pairs feature flags and a trust state with the exact entries expected.
 */
#include "app/permissions/PermissionSummary.h"
#include "app/permissions/VelmoPermission.h"
#include "support/FakeAccessibility.h"

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;
using Kind = VelmoPermission::Kind;

TEST(VelmoPermission, KindsTextsAndStoredValues)
{
    // This must hold before going on, as the next two lines index the list. The order counts too:
    // accessibility comes first, clipboard second.
    ASSERT_EQ(VelmoPermission::allCases().size(), 2);
    const VelmoPermission a = VelmoPermission::allCases()[0];
    const VelmoPermission c = VelmoPermission::allCases()[1];
    EXPECT_EQ(a.kind(), Kind::accessibility);
    EXPECT_EQ(a.rawValue(), "accessibility");
    EXPECT_EQ(a.title(), "Accessibility");
    EXPECT_EQ(a.symbol(), "hand.raised.fill");
    EXPECT_EQ(c.rawValue(), "clipboard");
    EXPECT_EQ(c.title(), "Clipboard access");
    EXPECT_EQ(c.symbol(), "doc.on.clipboard");
    // The places name this platform's facilities, never the other system's settings.
    for (const VelmoPermission p : { a, c }) {
        EXPECT_FALSE(p.location().isEmpty());
        EXPECT_FALSE(p.location().contains("System Settings"));
        EXPECT_FALSE(p.location().contains("Privacy & Security"));
    }
    EXPECT_TRUE(a.location().contains("XTEST"));

    EXPECT_EQ(VelmoPermission::fromRawValue("accessibility"), a);
    EXPECT_EQ(VelmoPermission::fromRawValue("clipboard"), c);
    // The match is exact: a capital letter, a trailing space or an unknown word gives no
    // permission, not the nearest one.
    for (const char* other : { "", "Accessibility", "clipboard ", "screen" })
        EXPECT_FALSE(VelmoPermission::fromRawValue(QString::fromUtf8(other))) << other;
}

TEST(VelmoPermission, RequestingAsksForTrustOnlyForAccessibility)
{
    FakeAccessibility trust;
    trust.trusted = false;
    VelmoPermission(Kind::clipboard).requestAndOpenSettings(trust);
    EXPECT_EQ(trust.requests, 0); // always granted here: nothing to ask
    VelmoPermission(Kind::accessibility).requestAndOpenSettings(trust);
    EXPECT_EQ(trust.requests, 1); // the trust service explains what is missing
}

TEST(PermissionSummary, MissingPermissionsFollowTheFeaturesInUse)
{
    struct Case {
        const char* name;
        PermissionSummary summary;
        bool trusted;
        QList<PermissionSummary::Entry> expected;
    };
    // Starts from the default flags and lets the caller turn on just those a case is about.
    auto with = [](auto set) {
        PermissionSummary s;
        set(s);
        return s;
    };
    // Text shortcuts need both snippetsOn and hasSnippets, and the clipboard entry needs both
    // capturing and clipboardGuarded; one flag of a pair alone gives nothing. Demo overrides flags
    // that would otherwise give two entries.
    const QList<Case> cases {
        { "nothing asks for trust", {}, false, {} },
        { "direct paste only", with([](auto& s) { s.directPaste = true; }), false,
            { { Kind::accessibility, { "pasting directly into apps" } } } },
        { "trusted", with([](auto& s) { s.directPaste = s.sequenceWanted = true; }), true, {} },
        { "every feature in order",
            with([](auto& s) { s.directPaste = s.sequenceWanted = s.snippetsOn = s.hasSnippets = true; }), false,
            { { Kind::accessibility, { "Paste in Sequence", "text shortcuts", "pasting directly into apps" } } } },
        { "shortcuts on but none made", with([](auto& s) { s.snippetsOn = true; }), false, {} },
        { "shortcuts made but off", with([](auto& s) { s.hasSnippets = true; }), false, {} },
        { "guarded clipboard while capturing",
            with([](auto& s) { s.directPaste = s.capturing = s.clipboardGuarded = true; }), false,
            { { Kind::accessibility, { "pasting directly into apps" } },
                { Kind::clipboard, { "saving what you copy" } } } },
        { "guarded clipboard while paused", with([](auto& s) { s.clipboardGuarded = true; }), false, {} },
        { "demo build", with([](auto& s) { s.demo = s.directPaste = s.capturing = s.clipboardGuarded = true; }), false,
            {} },
    };
    for (const Case& c : cases) {
        FakeAccessibility trust;
        trust.trusted = c.trusted;
        // Lists are compared whole, so the order of entries and of the feature names counts:
        // direct paste is named last although its flag is set first.
        EXPECT_EQ(c.summary.missing(trust), c.expected) << c.name;
        EXPECT_EQ(trust.requests, 0) << c.name; // reading the summary never asks the user
    }
}
