/*
 * Judges by text and numbers alone whether an address is public, without looking anything up. A
 * URL passes through its validity, scheme, host and port; the host is then sorted into IPv4
 * literal, IPv6 literal or name. IPv6 forms that carry an IPv4 address are mostly unpacked and
 * judged by the IPv4 rules, so both families share one list of refused ranges.
 */
#include "web/AddressGuard.h"

#include <QStringList>
#include <arpa/inet.h>

namespace velmo {

namespace {

    // The leading dot ties a match to a whole label: "nas.lan" is refused, "nas.wlan" is not.
    const char* const addressGuardLocalSuffixes[] = { ".localhost", ".local", ".lan", ".home", ".internal", ".intranet",
        ".corp", ".home.arpa", ".test", ".invalid" };

    // Brings spellings of one host together before they are compared: "LOCALHOST." becomes
    // "localhost" and "[::1]" becomes "::1".
    QString addressGuardTrimmed(const QString& host)
    {
        const QString lower = host.toLower();
        qsizetype begin = 0;
        qsizetype end = lower.size();
        const auto trimmable = [](QChar c) { return c == u'[' || c == u']' || c == u'.'; };
        while (begin < end && trimmable(lower.at(begin)))
            ++begin;
        while (end > begin && trimmable(lower.at(end - 1)))
            --end;
        return lower.mid(begin, end - begin);
    }

} // namespace

QString AddressGuard::hostOf(const QUrl& url) { return url.host(QUrl::FullyEncoded); }

bool AddressGuard::isAllowed(const QUrl& url)
{
    // An unparsable port leaves the URL invalid and reports no port at all.
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const QString host = hostOf(url);
    if (host.isEmpty())
        return false;
    if (!isPublicHost(host))
        return false;
    // QUrl reports -1 when the URL names no port, which leaves the scheme's default, 80 or 443.
    const int port = url.port();
    return port == -1 || port == 80 || port == 443;
}

bool AddressGuard::isPublicHost(const QString& host)
{
    const QString text = addressGuardTrimmed(host);
    if (text.isEmpty() || text == QLatin1String("localhost"))
        return false;
    // A single label such as "router" would be looked up in the local network; this also stops an
    // address written as one plain integer.
    if (!text.contains(u'.') && !text.contains(u':'))
        return false;
    for (const char* suffix : addressGuardLocalSuffixes) {
        if (text.endsWith(QLatin1String(suffix)))
            return false;
    }
    if (const auto octets = ipv4(text))
        return isPublicIPv4(*octets);
    if (text.contains(u':'))
        return isPublicIPv6(text);
    // A dotted name passes on its text; FilteringProxy::open tests the addresses it resolves to.
    return true;
}

std::optional<AddressGuard::IPv4> AddressGuard::ipv4(const QString& text)
{
    const QStringList parts = text.split(u'.', Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    IPv4 octets {};
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts.at(i);
        // A leading zero is refused because some parsers read "010" as octal 8 and others as 10.
        // Three digits at most keep the value under 1000, so it cannot overflow.
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith(u'0')))
            return std::nullopt;
        int value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return std::nullopt;
        octets[std::size_t(i)] = std::uint8_t(value);
    }
    return octets;
}

bool AddressGuard::isPublicIPv4(const IPv4& octets)
{
    const int a = octets[0];
    const int b = octets[1];
    const int c = octets[2];
    if (a == 0 || a == 10 || a == 127)
        return false;
    if (a == 169 && b == 254)
        return false;
    if (a == 192 && b == 168)
        return false;
    if (a == 100 && b >= 64 && b <= 127)
        return false;
    if (a == 172 && b >= 16 && b <= 31)
        return false;
    if (a == 198 && (b == 18 || b == 19))
        return false;
    if (a == 192 && b == 0 && (c == 0 || c == 2))
        return false;
    // The two other documentation networks, refused like 192.0.2.0/24: nothing public answers there.
    if ((a == 198 && b == 51 && c == 100) || (a == 203 && b == 0 && c == 113))
        return false;
    // From 224 up come multicast, the reserved block and broadcast.
    return a < 224;
}

bool AddressGuard::isPublicIPv6(const QString& text)
{
    // inet_pton takes no zone, so "fe80::1%eth0" is cut to "fe80::1".
    const QString address = text.section(u'%', 0, 0);
    const QByteArray latin = address.toLatin1();
    if (latin.size() != address.size())
        return false;
    IPv6 bytes {};
    if (inet_pton(AF_INET6, latin.constData(), bytes.data()) != 1)
        return false;
    return isPublicIPv6(bytes);
}

bool AddressGuard::isPublicIPv6(const IPv6& b)
{
    bool leadingZero = true;
    for (std::size_t i = 0; i < 10; ++i)
        leadingZero = leadingZero && b[i] == 0;
    if (leadingZero) {
        if (b[10] == 0xFF && b[11] == 0xFF)
            return isPublicIPv4({ b[12], b[13], b[14], b[15] });
        return false;
    }
    bool firstEightZero = true;
    for (std::size_t i = 0; i < 8; ++i)
        firstEightZero = firstEightZero && b[i] == 0;
    // ::ffff:0:a.b.c.d, the translated form of an IPv4 address, reaches that address.
    if (firstEightZero && b[8] == 0xFF && b[9] == 0xFF && b[10] == 0 && b[11] == 0)
        return isPublicIPv4({ b[12], b[13], b[14], b[15] });
    // 100::/64 discards everything sent to it.
    if (b[0] == 0x01 && b[1] == 0x00 && b[2] == 0 && b[3] == 0 && b[4] == 0 && b[5] == 0 && b[6] == 0 && b[7] == 0)
        return false;
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8)
        return false;
    if (b[0] == 0x20 && b[1] == 0x02)
        return isPublicIPv4({ b[2], b[3], b[4], b[5] });
    // The NAT64 prefix is refused whatever IPv4 address follows it.
    if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B)
        return false;
    if (b[0] == 0xFC || b[0] == 0xFD)
        return false;
    // The top bit of the second byte covers fe80 to feff, so link-local and the old site-local
    // range both fall here.
    if (b[0] == 0xFE && (b[1] & 0x80) != 0)
        return false;
    return b[0] != 0xFF;
}

} // namespace velmo
