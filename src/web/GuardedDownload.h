#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <optional>

namespace velmo {

class HostVetting;

// Downloads one resource of a copied link over libcurl, reaching only what the public-address guard admits:
// redirects are followed here, hop by hop (at most maxRedirects), and every hop's URL is tested and its
// name resolved and vetted before it is contacted; the connection is pinned to the vetted addresses, and a
// socket to any other address is never opened. No cookies, no cache, no proxy. The body kept is at most the
// caller's limit of decoded bytes. One time budget covers the whole download, name resolution included;
// a transfer that waits longer than the idle limit for data ends too. Blocking: call it on a worker thread.
class GuardedDownload {
public:
    struct Limits {
        std::chrono::milliseconds idle { 6000 };
        std::chrono::milliseconds total { 12000 };
        // Each hop's name resolution, within what is left of the total.
        std::chrono::milliseconds resolve { 6000 };
        int maxRedirects = 10;
    };
    struct Response {
        QByteArray body;
        QUrl url; // the final address, after redirects
        int status = 0;
        QString mimeType; // lower case, without parameters; empty when the response names none
        QString charset; // the Content-Type's charset parameter; empty when none
    };

    static const QByteArray userAgent;

    explicit GuardedDownload(const HostVetting& vetting);
    GuardedDownload(const HostVetting& vetting, Limits limits);

    // The body (at most `limit` bytes; a longer one is cut there) and the final response; none when a URL is
    // refused, a host does not vet, the request fails or times out, the response is not 2xx, or it announces
    // more than `limit` bytes. `cancel` ends the download early with none.
    std::optional<Response> download(
        const QUrl& url, qint64 limit, const QByteArray& accept, const std::atomic<bool>* cancel = nullptr) const;

private:
    const HostVetting& m_vetting;
    Limits m_limits;
};

} // namespace velmo
