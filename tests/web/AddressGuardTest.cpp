// The public-address guard: the URL test, the host tables (every literal of the guard's own list), the forms
// that only resolution can judge, and vetting through a counting resolver.
#include "web/AddressGuard.h"
#include "web/AddressPolicy.h"
#include "web/HostResolver.h"
#include "web/HostVetting.h"
#include "web/SystemHostResolver.h"

#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Answers from a table and counts its calls; a name it does not know resolves to nothing.
class AddressGuardCountingResolver final : public HostResolver {
public:
    // Locks because the vetting may call from a lookup thread rather than from the test's own. A
    // missing key yields an empty list and is not added to the table, which is how a test stands
    // in for a name without an answer.
    QStringList lookup(const QString& host) override
    {
        QMutexLocker lock(&mutex);
        ++calls;
        return answers.value(host);
    }
    // Guards the counter and the table during lookups. The tests fill the table before vetting
    // starts and read the counter after the vetting calls have returned.
    QMutex mutex;
    int calls = 0;
    QHash<QString, QStringList> answers;
};

// Never answers until released: a hung system resolver.
class AddressGuardHangingResolver final : public HostResolver {
public:
    QStringList lookup(const QString&) override
    {
        // Blocks until a permit is available and uses it up, so releasing n permits lets n lookups
        // finish. The answer is a public address, so that a released lookup ends in acceptance and
        // can be told from one that timed out.
        release.acquire();
        return { QStringLiteral("8.8.8.8") };
    }
    // Starts with no permits, so even the first lookup hangs.
    QSemaphore release;
};

// An upper bound for lookups that are expected to finish, not a delay: a test waits this long only
// if an answer fails to come. The hanging test uses much shorter limits where it wants the time to
// run out.
constexpr auto addressGuardLimit = std::chrono::milliseconds(5000);

} // namespace

TEST(AddressGuardTest, urlNeedsWebSchemeHostAndStandardPort)
{
    const struct {
        // Ports 80 and 443 are accepted with either scheme, and an empty port counts as the
        // default. Ports that are no valid number, such as 99999, -1 or 80x, make the URL itself
        // invalid, so they are refused without a port to compare.
        const char* url;
        bool allowed;
    } cases[] = {
        { "https://example.com/page", true },
        { "http://example.com/page", true },
        { "https://example.com:443/", true },
        { "http://example.com:80/", true },
        { "https://example.com:80/", true },
        { "http://example.com:443/", true },
        { "HTTPS://Example.COM/", true },
        { "https://example.com:8080/", false },
        { "https://example.com:8443/", false },
        { "http://example.com:22/", false },
        { "http://example.com:99999/", false },
        { "http://example.com:-1/", false },
        { "http://example.com:80x/", false },
        { "http://example.com:/", true },
        { "ftp://example.com/file", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "data:text/html,hi", false },
        { "mailto:someone@example.com", false },
        { "https:///path-only", false },
        { "http://127.0.0.1/", false },
        { "http://[::1]/", false },
        { "http://LocalHost./", false },
        { "http://nas.local/", false },
        { "http://printer/", false },
        { "http://[fe80::1]/", false },
        { "http://[::ffff:8.8.8.8]/", true },
        { "http://localhost.example.com/", true },
        { "http://example.com./", true },
        // The URL type reads short, octal and hexadecimal IPv4 forms and escapes in the host as the address.
        { "http://0177.0.0.1/", false },
        { "http://127.1/", false },
        { "http://0x7f.0.0.1/", false },
        { "http://2130706433/", false },
        { "http://127.0.0.%31/", false },
        { "http://[fe80::1%25en0]/", false },
        { "http://[::ffff:127.0.0.1]/", false },
        { "http://[64:ff9b::808:808]/", false },
        { "http://b\u00fccher.example/", true },
    };
    // Decoded as UTF-8 because one host contains a letter outside ASCII; reading it as Latin-1
    // would turn that letter into two others and test a different name.
    for (const auto& c : cases)
        EXPECT_EQ(AddressGuard::isAllowed(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
}

TEST(AddressGuardTest, hostTable)
{
    const struct {
        // Names are compared by whole labels from the end, ignoring case and a trailing dot:
        // router.home is refused, but example.myhome passes although its text also ends in home,
        // and localhost.example.com passes because localhost is not its last label. A name of one
        // label, such as printer, is refused whatever it says.
        const char* host;
        bool isPublic;
    } cases[] = {
        // names
        { "LocalHost.", false },
        { "localhost", false },
        { "[localhost]", false },
        { "", false },
        { "...", false },
        { "printer", false },
        { "nas.local", false },
        { "router.home", false },
        { "box.home.arpa", false },
        { "x.test", false },
        { "site.corp", false },
        { "a.localhost", false },
        { "a.lan", false },
        { "a.internal", false },
        { "a.intranet", false },
        { "a.invalid", false },
        { "NAS.LOCAL.", false },
        { "myhome", false },
        { "example.myhome", true },
        { "localhost.example.com", true },
        { "example.com", true },
        { "256.1.1.1", true }, // no literal: a name, judged by resolution
        { "1.2.3", true },
        { "1.2.3.4.5", true },
        { "0177.0.0.1", true },
        { "012.0.0.1", true },
        // refused IPv4 literals
        { "10.1.2.3", false },
        { "127.0.0.1", false },
        { "0.0.0.0", false },
        { "169.254.10.1", false },
        { "172.31.255.255", false },
        { "192.168.1.1", false },
        { "100.64.0.1", false },
        { "100.127.255.255", false },
        { "198.19.0.1", false },
        { "192.0.0.8", false },
        { "192.0.2.55", false },
        { "198.51.100.1", false },
        { "203.0.113.1", false },
        { "198.51.101.1", true },
        { "203.0.114.1", true },
        { "224.0.0.1", false },
        { "255.255.255.255", false },
        { "172.16.0.1", false },
        { "198.18.0.1", false },
        // public IPv4 literals
        { "172.32.0.1", true },
        { "100.128.0.1", true },
        { "198.20.0.1", true },
        { "192.0.1.1", true },
        { "8.8.8.8", true },
        { "192.88.99.1", true },
        { "172.15.255.255", true },
        { "100.63.255.255", true },
        { "223.255.255.255", true },
        // refused IPv6 literals
        { "::1", false },
        { "[::1]", false },
        { "::", false },
        { "::10.0.0.1", false },
        { "::8.8.8.8", false },
        { "::ffff:10.0.0.1", false },
        { "::ffff:127.0.0.1", false },
        { "2002:0a00:0001::1", false },
        { "fe80::1%en0", false },
        { "fe80::1", false },
        { "febf::1", false },
        { "fec0::1", false },
        { "fd00::1", false },
        { "fc00::1", false },
        { "ff02::1", false },
        { "2001:db8::1", false },
        { "64:ff9b::808:808", false },
        { "64:ff9b::1.1.1.1", false },
        { "1:2:3", false },
        { "::ffff:999.1.1.1", false },
        { "gggg::1", false },
        { "::ffff:0:127.0.0.1", false },
        { "::ffff:0:10.0.0.1", false },
        { "100::1", false },
        { "100::ffff:ffff:ffff:ffff", false },
        // public IPv6 literals
        { "::ffff:8.8.8.8", true },
        { "2002:0808:0808::1", true },
        { "2606:4700::1111", true },
        { "[2606:4700::1111]", true },
        { "2606:4700::1111%eth0", true },
        { "fe00::1", true },
        { "::ffff:0:8.8.8.8", true },
        { "100:0:0:1::1", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressGuard::isPublicHost(QString::fromUtf8(c.host)), c.isPublic) << c.host;
}

TEST(AddressGuardTest, onlyStrictDottedQuadsAreIPv4Literals)
{
    EXPECT_EQ(AddressGuard::ipv4(QStringLiteral("8.8.4.4")), (AddressGuard::IPv4 { 8, 8, 4, 4 }));
    // Parsing and judging are separate steps: this address is refused as a host, yet it must
    // parse, and its four zeros must not be mistaken for no result.
    EXPECT_EQ(AddressGuard::ipv4(QStringLiteral("0.0.0.0")), (AddressGuard::IPv4 { 0, 0, 0, 0 }));
    // A leading zero is rejected because 012 can be read as 12 or, in octal, as 10, and the guard
    // must not choose a reading that the system resolver does not share. The signs and spaces are
    // listed because Qt's own text to number conversion would let some of them through.
    for (const char* text : { "1.2.3", "1.2.3.4.5", "256.1.1.1", "0177.0.0.1", "012.0.0.1", "0x7f.0.0.1", "127.1",
             "2130706433", "1..2.3", "1.2.3.", "+1.2.3.4", "1.2.3.-4", " 1.2.3.4", "1.2.3.4 ", "1234.1.1.1", "" })
        EXPECT_FALSE(AddressGuard::ipv4(QString::fromLatin1(text))) << text;
}

TEST(AddressGuardTest, shortOctalAndHexFormsAreJudgedByWhatTheyResolveTo)
{
    // Uses the real system resolver, since the point is how the platform itself reads these forms
    // and not how the guard would.
    auto vetting = HostVetting(std::make_shared<SystemHostResolver>(), std::make_shared<AddressPolicy>());
    for (const char* host : { "0177.0.0.1", "012.0.0.1", "127.1", "0x7f.0.0.1", "0x7f000001", "2130706433" })
        EXPECT_FALSE(vetting.resolvesToPublicAddresses(QString::fromLatin1(host), addressGuardLimit)) << host;
    EXPECT_TRUE(vetting.resolvesToPublicAddresses(QStringLiteral("0x08.0x08.0x08.0x08"), addressGuardLimit));
    EXPECT_TRUE(vetting.resolvesToPublicAddresses(QStringLiteral("010.010.010.010"), addressGuardLimit));
    EXPECT_FALSE(vetting.resolvesToPublicAddresses(QStringLiteral("localhost"), addressGuardLimit));
    // The ending is reserved and does not resolve, so this covers a lookup without an answer,
    // which must count as not public.
    EXPECT_FALSE(
        vetting.resolvesToPublicAddresses(QStringLiteral("name-that-does-not-exist.invalid"), addressGuardLimit));
}

TEST(AddressGuardTest, numericHostsAreJudgedWithoutTheResolver)
{
    auto resolver = std::make_shared<AddressGuardCountingResolver>();
    HostVetting vetting(resolver, std::make_shared<AddressPolicy>());
    EXPECT_FALSE(vetting.resolvesToPublicAddresses(QStringLiteral("10.0.0.1"), addressGuardLimit));
    EXPECT_TRUE(vetting.resolvesToPublicAddresses(QStringLiteral("8.8.8.8"), addressGuardLimit));
    EXPECT_FALSE(vetting.resolvesToPublicAddresses(QStringLiteral("::1"), addressGuardLimit));
    EXPECT_FALSE(vetting.resolvesToPublicAddresses(QStringLiteral("1:2:3"), addressGuardLimit));
    EXPECT_FALSE(vetting.resolvesToPublicAddresses(QStringLiteral("fe80::1%eth0"), addressGuardLimit));
    // vet takes a point in time where the calls above take a duration, and returns the addresses
    // themselves. For a literal that is the literal alone, unchanged.
    EXPECT_EQ(vetting.vet(QStringLiteral("2606:4700::1111"), std::chrono::steady_clock::now() + addressGuardLimit),
        QStringList { QStringLiteral("2606:4700::1111") });
    // Covers the refused, the accepted and the malformed literals above: none of them may cost a
    // lookup, or wait on one.
    EXPECT_EQ(resolver->calls, 0);
}

TEST(AddressGuardTest, everyResolvedAddressMustBePublic)
{
    auto resolver = std::make_shared<AddressGuardCountingResolver>();
    // In both mixed entries the public address comes first, so a check that stopped at the first
    // answer would wrongly admit them. The second one hides loopback inside an IPv6 address.
    resolver->answers = {
        { QStringLiteral("public.example"), { QStringLiteral("93.184.216.34"), QStringLiteral("2606:2800::1") } },
        { QStringLiteral("mixed.example"), { QStringLiteral("93.184.216.34"), QStringLiteral("10.0.0.7") } },
        { QStringLiteral("mixed6.example"), { QStringLiteral("2606:2800::1"), QStringLiteral("::ffff:127.0.0.1") } },
        { QStringLiteral("private.example"), { QStringLiteral("192.168.0.2") } },
    };
    HostVetting vetting(resolver, std::make_shared<AddressPolicy>());
    // One deadline shared by the five vet calls below; the table answers immediately, so the first
    // ones do not use up the time of the last.
    const auto by = std::chrono::steady_clock::now() + addressGuardLimit;
    EXPECT_EQ(vetting.vet(QStringLiteral("public.example"), by),
        (QStringList { QStringLiteral("93.184.216.34"), QStringLiteral("2606:2800::1") }));
    EXPECT_FALSE(vetting.vet(QStringLiteral("mixed.example"), by));
    EXPECT_FALSE(vetting.vet(QStringLiteral("mixed6.example"), by));
    EXPECT_FALSE(vetting.vet(QStringLiteral("private.example"), by));
    EXPECT_FALSE(vetting.vet(QStringLiteral("unknown.example"), by));
    // One lookup for each name vetted, including the one without an answer, so a failure is not
    // retried within the call.
    EXPECT_EQ(resolver->calls, 5);
    // A refused address and a name with no answer (offline) are told apart: one is never loaded, the other
    // could not be.
    using Verdict = HostVetting::Verdict;
    // vet comes back empty for both kinds of failure, so the difference shows only in judge. The
    // two literals are absent from the table: had they been looked up, they would come back as
    // unanswered instead of refused and admitted.
    for (const auto& [host, verdict] :
        { std::pair { "public.example", Verdict::admitted }, { "mixed.example", Verdict::refused },
            { "private.example", Verdict::refused }, { "10.0.0.1", Verdict::refused }, { "8.8.8.8", Verdict::admitted },
            { "unknown.example", Verdict::unanswered } })
        EXPECT_EQ(vetting.judge(QString::fromLatin1(host), addressGuardLimit), verdict) << host;
}

TEST(AddressGuardTest, aHungResolverCostsItsCallerTheLimitAndHoldsUpNoOtherHost)
{
    // The test keeps its own pointer to the resolver, because it has to release the blocked
    // lookups further down.
    auto hung = std::make_shared<AddressGuardHangingResolver>();
    HostVetting vetting(hung, std::make_shared<AddressPolicy>());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(vetting.resolvesToPublicAddresses(QStringLiteral("slow.example"), std::chrono::milliseconds(200)));
    // Far above the 200 milliseconds allowed, to leave room for a slow machine, yet still enough
    // to catch a caller that waits for the lookup itself.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    // Every lookup thread hung: further names wait no longer than their own limit, literals not at all.
    for (int i = 0; i < HostVetting::maxLookups; ++i)
        vetting.resolvesToPublicAddresses(QStringLiteral("slow.example"), std::chrono::milliseconds(10));
    EXPECT_FALSE(vetting.resolvesToPublicAddresses(QStringLiteral("other.example"), std::chrono::milliseconds(100)));
    // A limit of zero leaves no time for a lookup, so this succeeds only if the literal is judged
    // in the calling thread, even with the lookup threads blocked.
    EXPECT_TRUE(vetting.resolvesToPublicAddresses(QStringLiteral("8.8.8.8"), std::chrono::milliseconds(0)));
    // Released lookups free their threads again.
    hung->release.release(HostVetting::maxLookups + 1);
    // The release above hands out one permit more than maxLookups, so if that many lookups were
    // hanging, one is left for this name. The full limit gives the blocked threads time to finish
    // and take up the new lookup.
    EXPECT_TRUE(vetting.resolvesToPublicAddresses(QStringLiteral("after.example"), addressGuardLimit));
}
