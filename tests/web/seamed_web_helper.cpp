// The test build of the web helper (velmo_web_seamed, never installed): besides public servers it may reach a
// loopback server of the test at 127.0.0.1 on any port, and the names listed in VELMO_WEB_TEST_HOSTS
// ("name=address,name=address") resolve to the addresses given there; other names do not resolve.
#include "support/LoopbackTestPolicy.h"
#include "web/HostResolver.h"

#include <QHash>
#include <memory>

namespace {

class SeamedWebHelperResolver final : public velmo::HostResolver {
public:
    SeamedWebHelperResolver()
    {
        const QString table = QString::fromLocal8Bit(qgetenv("VELMO_WEB_TEST_HOSTS"));
        for (const QString& entry : table.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList pair = entry.split(QLatin1Char('='));
            if (pair.size() == 2)
                m_table.insert(pair[0].trimmed(), pair[1].trimmed());
        }
    }
    QStringList lookup(const QString& host) override
    {
        const QString address = m_table.value(host);
        return address.isEmpty() ? QStringList {} : QStringList { address };
    }

private:
    QHash<QString, QString> m_table;
};

} // namespace

std::shared_ptr<const velmo::AddressPolicy> velmoWebTestPolicy()
{
    return std::make_shared<velmo::test::LoopbackTestPolicy>(std::nullopt);
}

std::shared_ptr<velmo::HostResolver> velmoWebTestResolver() { return std::make_shared<SeamedWebHelperResolver>(); }
