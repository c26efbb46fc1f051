/*
 * Resolves a host name under a deadline and hands out its addresses only when the policy admits
 * all of them. Each lookup runs on a detached thread, because a blocking resolver cannot be
 * interrupted; the caller waits on a shared answer and may leave before it comes. A counter shared
 * by those threads bounds how many run at once.
 */
#include "web/HostVetting.h"

#include "web/AddressGuard.h"
#include "web/AddressPolicy.h"
#include "web/HostResolver.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmo {

namespace {

    // One lookup's answer, shared between the waiting caller and the lookup's thread, which may outlive it.
    struct HostVettingAnswer {
        // Guards both done and addresses.
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        QStringList addresses;
    };

    // Setting the cancel flag wakes nobody, so each wait ends at least this often to look at it.
    constexpr std::chrono::milliseconds hostVettingPoll { 50 };

} // namespace

// Held by shared pointer, so a lookup still running can give its slot back after the HostVetting
// is gone.
struct HostVetting::Lookups {
    std::mutex mutex;
    std::condition_variable freed;
    int running = 0;
};

HostVetting::HostVetting(std::shared_ptr<HostResolver> resolver, std::shared_ptr<const AddressPolicy> policy)
    : m_resolver(std::move(resolver))
    , m_policy(std::move(policy))
    , m_lookups(std::make_shared<Lookups>())
{
}

// A colon marks IPv6, so the host must come without a port: "example.com:80" would pass as a
// literal.
bool HostVetting::isLiteral(const QString& host) { return AddressGuard::ipv4(host) || host.contains(u':'); }

std::optional<QStringList> HostVetting::vet(
    const QString& host, std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* cancel) const
{
    Verdict verdict = Verdict::unanswered;
    return vetWithVerdict(host, deadline, cancel, verdict);
}

std::optional<QStringList> HostVetting::vetWithVerdict(const QString& host,
    std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* cancel, Verdict& verdict) const
{
    // Stays so on every early return without an answer: cancellation, the deadline or a name with
    // no addresses.
    verdict = Verdict::unanswered;
    if (isLiteral(host)) {
        if (!m_policy->admitsAddress(host)) {
            verdict = Verdict::refused;
            return std::nullopt;
        }
        verdict = Verdict::admitted;
        return QStringList { host.section(u'%', 0, 0) };
    }
    const auto cancelled = [cancel] { return cancel && cancel->load(); };

    // A free lookup thread, waited for until the deadline.
    {
        std::unique_lock lock(m_lookups->mutex);
        while (m_lookups->running >= maxLookups) {
            if (cancelled() || std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            m_lookups->freed.wait_for(lock, hostVettingPoll);
        }
        ++m_lookups->running;
    }
    auto answer = std::make_shared<HostVettingAnswer>();
    // Captures copies and shared pointers, not this, since the thread may outlive both the call
    // and the object.
    std::thread([resolver = m_resolver, lookups = m_lookups, answer, host] {
        QStringList addresses = resolver->lookup(host);
        {
            std::lock_guard lock(answer->mutex);
            answer->addresses = std::move(addresses);
            answer->done = true;
        }
        answer->ready.notify_all();
        {
            // The slot is freed when the lookup ends, not when its caller gives up, so a hanging
            // lookup keeps counting against maxLookups.
            std::lock_guard lock(lookups->mutex);
            --lookups->running;
        }
        lookups->freed.notify_all();
    }).detach();

    QStringList addresses;
    {
        std::unique_lock lock(answer->mutex);
        while (!answer->done) {
            if (cancelled() || std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            answer->ready.wait_for(lock, hostVettingPoll);
        }
        addresses = answer->addresses;
    }
    if (addresses.isEmpty())
        return std::nullopt;
    // One address that is not admitted refuses the whole host, even if the others pass.
    for (const QString& address : addresses) {
        if (!m_policy->admitsAddress(address)) {
            verdict = Verdict::refused;
            return std::nullopt;
        }
    }
    verdict = Verdict::admitted;
    return addresses;
}

// Gives false both for a refused host and for one without an answer in time; judge tells them
// apart.
bool HostVetting::resolvesToPublicAddresses(const QString& host, std::chrono::milliseconds limit) const
{
    return vet(host, std::chrono::steady_clock::now() + limit).has_value();
}

HostVetting::Verdict HostVetting::judge(const QString& host, std::chrono::milliseconds limit) const
{
    Verdict verdict = Verdict::unanswered;
    vetWithVerdict(host, std::chrono::steady_clock::now() + limit, nullptr, verdict);
    return verdict;
}

} // namespace velmo
