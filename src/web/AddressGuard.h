#pragma once

#include <QString>
#include <QUrl>
#include <array>
#include <cstdint>
#include <optional>

namespace velmo {

// The text tests of the public-address guard: whether a copied link's address names a public web server
// (scheme, host and port), and whether a numeric address is public. No name resolution happens here (see
// HostVetting). Stateless; any thread.
class AddressGuard {
public:
    using IPv4 = std::array<std::uint8_t, 4>;
    using IPv6 = std::array<std::uint8_t, 16>;

    // http or https, a host that isPublicHost accepts, and no port or port 80 or 443.
    static bool isAllowed(const QUrl& url);
    // The host text (ASCII form, IPv6 without brackets) names no local, private or reserved target.
    static bool isPublicHost(const QString& host);
    // The four octets of a strict dotted-quad literal (no short, octal or hexadecimal forms); else none.
    static std::optional<IPv4> ipv4(const QString& text);
    static bool isPublicIPv4(const IPv4& octets);
    // An IPv6 literal (a zone after "%" is dropped) outside the refused prefixes; text that does not parse is refused.
    static bool isPublicIPv6(const QString& text);
    static bool isPublicIPv6(const IPv6& bytes);
    // The host as the guard, the resolver and the connection all see it: the URL's host in its ASCII form.
    static QString hostOf(const QUrl& url);
};

} // namespace velmo
