/*
 * Fetches one resource with libcurl in a loop that makes a fresh request for each redirect. Each
 * round tests the URL, has its host vetted, pins curl to the addresses that came back and runs one
 * blocking transfer. The curl callbacks share one DownloadHop: the header callback fills in status
 * and fields, the write callback keeps the body within the limit, the progress callback watches
 * time and cancellation, and the socket callback checks the address again. The loop then reads
 * that state along with curl's result to return the body, go on to the next address or give up.
 */
#include "web/GuardedDownload.h"

#include "web/AddressGuard.h"
#include "web/AddressPolicy.h"
#include "web/CurlLibrary.h"
#include "web/HostVetting.h"

#include <QStringList>
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>

namespace velmo {

namespace {

    using DownloadClock = std::chrono::steady_clock;

    // What one request of a download learns and keeps; the curl callbacks write into it.
    struct DownloadHop {
        const AddressPolicy* policy = nullptr;
        QStringList vetted;
        const GuardedDownload::Limits* limits = nullptr;
        const std::atomic<bool>* cancel = nullptr;
        DownloadClock::time_point deadline;
        // Refreshed by headers, body data and a changed byte count; downloadProgress measures the
        // idle limit from here.
        DownloadClock::time_point lastActivity;
        curl_off_t lastReceived = 0;

        // Counted in bytes as curl hands them to downloadWrite, after any content decoding.
        qint64 limit = 0;
        QByteArray body;
        int status = 0;
        QByteArray location;
        QByteArray contentType;
        std::optional<qint64> announced;
        // Set by the blank line that ends a final head, so an interim 1xx head leaves it false.
        bool headersDone = false;
        bool tooLong = false;
        // Tells the write error that downloadWrite causes on purpose at the limit from a real
        // failure.
        bool cut = false;
    };

    // Any other 3xx, such as 304, ends the download with none.
    bool downloadIsRedirect(int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    // Curl hands over one header line per call; returning anything but its length aborts the
    // transfer.
    size_t downloadHeader(char* data, size_t size, size_t count, void* user)
    {
        auto& hop = *static_cast<DownloadHop*>(user);
        const size_t length = size * count;
        hop.lastActivity = DownloadClock::now();
        const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
        if (line.startsWith("HTTP/")) {
            // A new response begins (an interim 1xx one may come first): forget the earlier one's fields.
            const QList<QByteArray> parts = line.split(' ');
            // "HTTP/1.1 200 OK" splits into three parts and gives 200; a line without a second
            // part gives 0, which counts as neither success nor redirect.
            hop.status = parts.size() > 1 ? parts.at(1).toInt() : 0;
            hop.location.clear();
            hop.contentType.clear();
            hop.announced.reset();
            hop.headersDone = false;
            return length;
        }
        if (line.isEmpty()) {
            if (hop.status >= 200) {
                hop.headersDone = true;
                // Only a 2xx length matters, as other bodies are not kept. With a limit of 1000,
                // an announced 1000 passes and 1001 is refused.
                if (hop.status < 300 && hop.announced && *hop.announced > hop.limit) {
                    hop.tooLong = true;
                    return 0; // refused before any byte of the body is read
                }
            }
            return length;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return length;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "location") {
            hop.location = value;
        } else if (name == "content-type") {
            hop.contentType = value;
        } else if (name == "content-length") {
            bool ok = false;
            const qint64 announced = value.toLongLong(&ok);
            // An unreadable or negative length counts as not announced, which leaves the limit to
            // downloadWrite.
            if (ok && announced >= 0)
                hop.announced = announced;
        }
        return length;
    }

    size_t downloadWrite(char* data, size_t size, size_t count, void* user)
    {
        auto& hop = *static_cast<DownloadHop*>(user);
        const size_t length = size * count;
        hop.lastActivity = DownloadClock::now();
        if (hop.status < 200 || hop.status > 299)
            return 0; // the body of a redirect or an error is never read
        // With a limit of 100 and 90 bytes kept, a chunk of 30 finds room for 10: those are
        // appended and the transfer stops. A chunk that fits exactly is no cut; only a further
        // byte makes it one.
        const qint64 room = hop.limit - hop.body.size();
        if (qint64(length) > room) {
            hop.body.append(data, qsizetype(room));
            hop.cut = true;
            return 0; // the rest of a body longer than the limit is never read
        }
        hop.body.append(data, qsizetype(length));
        return length;
    }

    // A nonzero return makes curl abort. Curl also calls this while no data flows, which is what
    // lets a stalled transfer notice cancellation and the idle limit.
    int downloadProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
    {
        auto& hop = *static_cast<DownloadHop*>(user);
        const auto now = DownloadClock::now();
        // The count rises with bytes off the network, so data that has not yet reached
        // downloadWrite still counts as activity.
        if (received != hop.lastReceived) {
            hop.lastReceived = received;
            hop.lastActivity = now;
        }
        if (hop.cancel && hop.cancel->load())
            return 1;
        if (now >= hop.deadline || now - hop.lastActivity >= hop.limits->idle)
            return 1;
        return 0;
    }

    QString downloadNumericAddress(const sockaddr* address, socklen_t length)
    {
        char text[NI_MAXHOST] = {};
        // NI_NUMERICHOST only formats the address and asks no name server; the zone is cut so that
        // "fe80::1%eth0" becomes "fe80::1".
        if (getnameinfo(address, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
            return {};
        return QString::fromLatin1(text).section(u'%', 0, 0);
    }

    // The address's bytes (four or sixteen); empty when the text is no numeric address.
    QByteArray downloadAddressBytes(const QString& numeric)
    {
        const QByteArray text = numeric.toLatin1();
        QByteArray bytes(16, '\0');
        // An IPv4 address fills only the first four bytes of the buffer, hence the cut. The
        // differing sizes keep an IPv4 address from equalling an IPv6 one.
        if (inet_pton(AF_INET, text.constData(), bytes.data()) == 1)
            return bytes.left(4);
        if (inet_pton(AF_INET6, text.constData(), bytes.data()) == 1)
            return bytes;
        return {};
    }

    // Every socket curl asks for goes to a vetted address, whatever curl's own idea of the host was.
    curl_socket_t downloadOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address)
    {
        auto& hop = *static_cast<DownloadHop*>(user);
        if (purpose != CURLSOCKTYPE_IPCXN)
            return CURL_SOCKET_BAD;
        const QString numeric = downloadNumericAddress(&address->addr, address->addrlen);
        if (numeric.isEmpty() || !hop.policy->admitsAddress(numeric))
            return CURL_SOCKET_BAD;
        // Compared as bytes because one IPv6 address has many spellings: "2001:db8::1" and
        // "2001:db8:0:0:0:0:0:1" must match.
        const QByteArray target = downloadAddressBytes(numeric);
        bool vetted = false;
        for (const QString& allowed : hop.vetted)
            vetted = vetted || (!target.isEmpty() && downloadAddressBytes(allowed) == target);
        if (!vetted)
            return CURL_SOCKET_BAD;
        return socket(address->family, address->socktype, address->protocol);
    }

    // "host:port:address,address" entries that make curl connect to the vetted addresses without resolving.
    curl_slist* downloadPins(const CurlLibrary& lib, const QString& host, int port, const QStringList& addresses)
    {
        QStringList joined;
        // Colons separate the fields of an entry, so an IPv6 address goes in brackets.
        for (const QString& address : addresses)
            joined.append(address.contains(u':') ? u'[' + address + u']' : address);
        QStringList names { host };
        QString bare = host;
        while (bare.endsWith(u'.'))
            bare.chop(1);
        // "example.com." also gets an entry as "example.com", so the pin is found whichever
        // spelling curl looks up. A host of dots alone adds no empty name.
        if (bare != host && !bare.isEmpty())
            names.append(bare);
        curl_slist* list = nullptr;
        for (const QString& name : names) {
            const QByteArray entry = (name + u':' + QString::number(port) + u':' + joined.join(u',')).toLatin1();
            curl_slist* grown = lib.slistAppend(list, entry.constData());
            // A failed append leaves the old list with its owner, so it is freed here. The caller
            // then sets no pins, and downloadOpenSocket alone holds curl to the vetted addresses.
            if (!grown) {
                lib.slistFreeAll(list);
                return nullptr;
            }
            list = grown;
        }
        return list;
    }

    struct DownloadContentType {
        QString mimeType;
        QString charset;
    };

    // Splits a value such as 'Text/HTML; charset="UTF-8"' into "text/html" and "UTF-8". Of several
    // charset parameters the last one counts.
    DownloadContentType downloadContentType(const QByteArray& header)
    {
        DownloadContentType out;
        const QList<QByteArray> parts = header.split(';');
        out.mimeType = QString::fromLatin1(parts.value(0).trimmed()).toLower();
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts.at(i).trimmed();
            if (!parameter.toLower().startsWith("charset="))
                continue;
            QByteArray value = parameter.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            out.charset = QString::fromLatin1(value).trimmed();
        }
        return out;
    }

} // namespace

const QByteArray GuardedDownload::userAgent = QByteArrayLiteral(
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 Velmo");

GuardedDownload::GuardedDownload(const HostVetting& vetting)
    : GuardedDownload(vetting, Limits {})
{
}

GuardedDownload::GuardedDownload(const HostVetting& vetting, Limits limits)
    : m_vetting(vetting)
    , m_limits(limits)
{
}

std::optional<GuardedDownload::Response> GuardedDownload::download(
    const QUrl& start, qint64 limit, const QByteArray& accept, const std::atomic<bool>* cancel) const
{
    // A negative limit would make the room in downloadWrite negative; zero is allowed and keeps an
    // empty body.
    if (limit < 0)
        return std::nullopt;
    // curl, TLS and the rest are loaded and set up at the first download, not at the program's start.
    const CurlLibrary* lib = CurlLibrary::get();
    if (!lib)
        return std::nullopt;
    // The budget starts before the first name is resolved.
    const auto deadline = DownloadClock::now() + m_limits.total;
    const AddressPolicy& policy = m_vetting.policy();
    QUrl url = start;
    // Counts the redirects followed so far: with maxRedirects at 10 there are at most eleven
    // requests, and a redirect answered to the last one ends in none.
    for (int hops = 0;; ++hops) {
        // A credential in a copied link is never sent anywhere.
        if (!policy.admitsUrl(url) || !url.userInfo().isEmpty())
            return std::nullopt;
        const QString host = AddressGuard::hostOf(url);
        const auto now = DownloadClock::now();
        // With 12 seconds in total and 6 for resolving, a hop that starts after 8 seconds gets
        // only the 4 that are left.
        const auto resolveBy = std::min(deadline, now + m_limits.resolve);
        const std::optional<QStringList> vetted = m_vetting.vet(host, resolveBy, cancel);
        // Cancellation and the deadline are tested again because vetting a literal address returns
        // without looking at either.
        if (!vetted || (cancel && cancel->load()) || DownloadClock::now() >= deadline)
            return std::nullopt;

        // Made anew for each hop, so no status, header or body carries over from a redirect. The
        // callbacks hold its address, so it must live until the transfer is over.
        DownloadHop hop;
        hop.policy = &policy;
        hop.vetted = *vetted;
        hop.limits = &m_limits;
        hop.cancel = cancel;
        hop.deadline = deadline;
        hop.lastActivity = DownloadClock::now();
        hop.limit = limit;
        // Capped at 64 KiB so that a large limit does not claim its memory before any data comes.
        hop.body.reserve(qsizetype(std::min<qint64>(limit, 65'536)));

        CURL* curl = lib->easyInit();
        if (!curl)
            return std::nullopt;
        // The pins are looked up by host and port, so this must be the port curl will connect to.
        const int port = url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80);
        curl_slist* pins = HostVetting::isLiteral(host) ? nullptr : downloadPins(*lib, host, port, *vetted);
        const QByteArray acceptHeader = "Accept: " + accept;
        curl_slist* headers = lib->slistAppend(nullptr, acceptHeader.constData());
        const QByteArray address = url.adjusted(QUrl::RemoveFragment).toEncoded();
        const auto remaining
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - DownloadClock::now()).count();

        lib->easySetopt(curl, CURLOPT_URL, address.constData());
        lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        lib->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // With curl following redirects itself, their targets would skip the tests at the top of
        // the loop.
        lib->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps curl from using signals for its timeouts, which would affect the whole process
        // when downloads run on worker threads.
        lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
        lib->easySetopt(curl, CURLOPT_PROXY, "");
        // The star exempts every host from proxies; through one, the socket would lead to the
        // proxy's address and not the host's.
        lib->easySetopt(curl, CURLOPT_NOPROXY, "*");
        lib->easySetopt(curl, CURLOPT_FORBID_REUSE, 1L);
        lib->easySetopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        lib->easySetopt(curl, CURLOPT_USERAGENT, userAgent.constData());
        lib->easySetopt(curl, CURLOPT_HTTPHEADER, headers);
        lib->easySetopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        lib->easySetopt(curl, CURLOPT_HTTPGET, 1L);
        if (pins)
            lib->easySetopt(curl, CURLOPT_RESOLVE, pins);
        lib->easySetopt(curl, CURLOPT_OPENSOCKETFUNCTION, &downloadOpenSocket);
        lib->easySetopt(curl, CURLOPT_OPENSOCKETDATA, &hop);
        lib->easySetopt(curl, CURLOPT_HEADERFUNCTION, &downloadHeader);
        lib->easySetopt(curl, CURLOPT_HEADERDATA, &hop);
        lib->easySetopt(curl, CURLOPT_WRITEFUNCTION, &downloadWrite);
        lib->easySetopt(curl, CURLOPT_WRITEDATA, &hop);
        // Progress calls are off by default; without this line downloadProgress would not run.
        lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
        lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &downloadProgress);
        lib->easySetopt(curl, CURLOPT_XFERINFODATA, &hop);
        // Never below 1, since curl takes 0 as no time limit.
        lib->easySetopt(curl, CURLOPT_TIMEOUT_MS, long(std::max<qint64>(1, remaining)));
        lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
            long(std::max<qint64>(1, std::min<qint64>(remaining, m_limits.idle.count()))));

        const CURLcode code = lib->easyPerform(curl);
        // The handle refers to both lists, so they are freed only after it. The pins may be null,
        // which curl's free accepts.
        lib->easyCleanup(curl);
        lib->slistFreeAll(headers);
        lib->slistFreeAll(pins);

        // Curl's result is not tested yet: refusing a redirect's body in downloadWrite makes curl
        // report an error although the head is complete and usable.
        if (hop.tooLong || !hop.headersDone)
            return std::nullopt;
        if (hop.status >= 200 && hop.status <= 299) {
            // A write error is accepted only when the limit caused it. A timeout or a broken
            // connection drops the part already received.
            if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && hop.cut))
                return std::nullopt;
            const DownloadContentType type = downloadContentType(hop.contentType);
            return Response { std::move(hop.body), url, hop.status, type.mimeType, type.charset };
        }
        if (!downloadIsRedirect(hop.status) || hop.location.isEmpty() || hops >= m_limits.maxRedirects)
            return std::nullopt;
        const QUrl next = QUrl(QString::fromUtf8(hop.location));
        if (!next.isValid())
            return std::nullopt;
        url = url.resolved(next);
    }
}

} // namespace velmo
