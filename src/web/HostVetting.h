#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace velmo {

class AddressPolicy;
class HostResolver;

// The resolving half of the public-address guard: a host is vetted when it is an admitted numeric literal (no
// resolution), or a name whose every resolved address the policy admits. The vetted addresses are what a
// connection may then reach. Lookups run on their own threads, at most maxLookups at once, and are waited for
// only until the caller's deadline, so a hung resolver costs its caller the limit and holds up nobody else.
// Any thread; the policy and the resolver are shared with the lookups still running.
class HostVetting {
public:
    static constexpr int maxLookups = 4;
    // What vetting a host found: every address admitted, an address refused, or no answer at all (the name
    // does not resolve, or the deadline passed first).
    enum class Verdict { admitted, refused, unanswered };

    HostVetting(std::shared_ptr<HostResolver> resolver, std::shared_ptr<const AddressPolicy> policy);

    // The addresses to connect to, in the resolver's order; none when anything is refused, nothing resolves,
    // the deadline passes first or `cancel` becomes true.
    std::optional<QStringList> vet(const QString& host, std::chrono::steady_clock::time_point deadline,
        const std::atomic<bool>* cancel = nullptr) const;
    bool resolvesToPublicAddresses(const QString& host, std::chrono::milliseconds limit) const;
    Verdict judge(const QString& host, std::chrono::milliseconds limit) const;
    // A host written as an address: a dotted-quad IPv4 literal or any text with a colon.
    static bool isLiteral(const QString& host);

    const AddressPolicy& policy() const { return *m_policy; }

private:
    struct Lookups;

    std::optional<QStringList> vetWithVerdict(const QString& host, std::chrono::steady_clock::time_point deadline,
        const std::atomic<bool>* cancel, Verdict& verdict) const;

    std::shared_ptr<HostResolver> m_resolver;
    std::shared_ptr<const AddressPolicy> m_policy;
    std::shared_ptr<Lookups> m_lookups;
};

} // namespace velmo
