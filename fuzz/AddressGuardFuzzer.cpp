// The public-address guard's text tests on any URL or host text: an allowed URL is always http or https on a
// standard port with a host, and the host test agrees with the numeric tables on every literal.
#include "web/AddressGuard.h"

#include <cstdlib>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QUrl url(text);
    if (AddressGuard::isAllowed(url)) {
        const QString scheme = url.scheme().toLower();
        const int port = url.port();
        if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
            || !(port == -1 || port == 80 || port == 443) || !AddressGuard::isPublicHost(AddressGuard::hostOf(url)))
            std::abort();
    }
    const bool isPublic = AddressGuard::isPublicHost(text);
    if (const auto octets = AddressGuard::ipv4(text)) {
        if (isPublic != AddressGuard::isPublicIPv4(*octets))
            std::abort();
    }
    (void)AddressGuard::isPublicIPv6(text);
    return 0;
}
