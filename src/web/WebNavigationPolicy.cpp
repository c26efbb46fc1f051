/*
 * Judges addresses for pages of copied links, in two separate ways. Navigations go through
 * snapshotAction or livePageAction, which weigh the scheme, the frame and, for a live page, the
 * kind of navigation, and ask the AddressPolicy about main-frame loads. Single requests go through
 * admitsRequest, which adds the text rules of blockedHostPatterns. A sub-frame navigation is
 * tested by scheme alone, so judging its host is left to admitsRequest. Nothing is kept between
 * calls but lists built once.
 */
#include "web/WebNavigationPolicy.h"

#include "web/AddressGuard.h"
#include "web/AddressPolicy.h"

#include <QRegularExpression>
#include <vector>

namespace velmo {

namespace {

    const std::vector<QRegularExpression>& webNavigationCompiledRules()
    {
        // Built on the first call and kept, since one request may walk the whole list; C++
        // initialises a local static once even when several threads arrive together.
        static const std::vector<QRegularExpression> rules = [] {
            std::vector<QRegularExpression> compiled;
            for (const QString& pattern : WebNavigationPolicy::blockedHostPatterns())
                compiled.emplace_back(pattern, QRegularExpression::CaseInsensitiveOption);
            return compiled;
        }();
        return rules;
    }

    // A relative or empty URL gives an empty scheme, which no caller here accepts.
    QString webNavigationScheme(const QUrl& url) { return url.scheme().toLower(); }

} // namespace

QString WebNavigationPolicy::userAgent()
{
    // A desktop Linux browser of the engine the web helper draws with (Chromium), as sites expect it.
    return QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                          "Chrome/120.0.0.0 Safari/537.36");
}

const QStringList& WebNavigationPolicy::blockedHostPatterns()
{
    // The anchor at the start keeps a private address inside a query string from matching. Ranges
    // that end inside an octet are split by digits: the four 100. patterns cover second octets 64
    // to 127, so 100.100. meets the third of them and 100.128. none. Patterns ending in \.[:/]
    // catch the same names written with a trailing root dot. The last one stops at the first
    // slash, so an @ in a path passes.
    static const QStringList patterns {
        QStringLiteral(R"(^[a-z]+://localhost[:/])"),
        QStringLiteral(R"(^[a-z]+://localhost$)"),
        QStringLiteral(R"(^[a-z]+://127\.)"),
        QStringLiteral(R"(^[a-z]+://10\.)"),
        QStringLiteral(R"(^[a-z]+://0\.)"),
        QStringLiteral(R"(^[a-z]+://192\.168\.)"),
        QStringLiteral(R"(^[a-z]+://169\.254\.)"),
        QStringLiteral(R"(^[a-z]+://100\.6[4-9]\.)"),
        QStringLiteral(R"(^[a-z]+://100\.[7-9][0-9]\.)"),
        QStringLiteral(R"(^[a-z]+://100\.1[01][0-9]\.)"),
        QStringLiteral(R"(^[a-z]+://100\.12[0-7]\.)"),
        QStringLiteral(R"(^[a-z]+://172\.1[6-9]\.)"),
        QStringLiteral(R"(^[a-z]+://172\.2[0-9]\.)"),
        QStringLiteral(R"(^[a-z]+://172\.3[01]\.)"),
        QStringLiteral(R"(^[a-z]+://\[)"),
        QStringLiteral(R"(^[a-z]+://[^/:]+\.local[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/:]+\.localhost[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/:]+\.lan[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/:]+\.home[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/:]+\.internal[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/:]+\.home\.arpa[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/.:]+[:/])"),
        QStringLiteral(R"(^file:)"),
        QStringLiteral(R"(^[a-z]+://localhost\.[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/:]+\.local\.[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/:]+\.localhost\.[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/:]+\.lan\.[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/:]+\.home\.[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/:]+\.internal\.[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/:]+\.home\.arpa\.[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/.:]+\.[:/])"),
        QStringLiteral(R"(^[a-z]+://[^/]*@)"),
    };
    return patterns;
}

bool WebNavigationPolicy::isBlockedByRules(const QUrl& url)
{
    // The encoded form gives an international host name in ASCII. An empty URL gives empty text,
    // which matches no rule, so false alone does not mean a URL is admitted.
    const QString text = url.toString(QUrl::FullyEncoded);
    for (const QRegularExpression& rule : webNavigationCompiledRules()) {
        if (rule.match(text).hasMatch())
            return true;
    }
    return false;
}

const QStringList& WebNavigationPolicy::subFrameSchemes()
{
    static const QStringList schemes { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("about"),
        QStringLiteral("data"), QStringLiteral("blob") };
    return schemes;
}

const QStringList& WebNavigationPolicy::linkOutSchemes()
{
    static const QStringList schemes { QStringLiteral("http"), QStringLiteral("https") };
    return schemes;
}

bool WebNavigationPolicy::opensInBrowser(const AddressPolicy& policy, const QUrl& url)
{
    // The scheme is tested first, so a policy exemption cannot let another scheme through to the
    // browser.
    if (!url.isValid() || !linkOutSchemes().contains(webNavigationScheme(url)))
        return false;
    return policy.exemptFromTextRules(url) || AddressGuard::isPublicHost(AddressGuard::hostOf(url));
}

WebNavigationPolicy::Decision WebNavigationPolicy::snapshotAction(
    const AddressPolicy& policy, const QUrl& url, Frame frame)
{
    const QString scheme = webNavigationScheme(url);
    if (url.isEmpty() || scheme.isEmpty())
        return Decision::cancel;
    if (frame == Frame::main)
        return policy.admitsUrl(url) ? Decision::allow : Decision::cancel;
    return subFrameSchemes().contains(scheme) ? Decision::allow : Decision::cancel;
}

WebNavigationPolicy::Decision WebNavigationPolicy::livePageAction(
    const AddressPolicy& policy, const QUrl& url, Frame frame, Kind kind)
{
    const QString scheme = webNavigationScheme(url);
    if (url.isEmpty() || scheme.isEmpty())
        return Decision::cancel;
    // A click outside a sub-frame never answers allow: the live page stays where it is and the
    // link goes to the browser or nowhere. A click inside a sub-frame falls through and may
    // navigate that frame.
    if (kind == Kind::linkClick && frame != Frame::sub)
        return opensInBrowser(policy, url) ? Decision::openInBrowser : Decision::cancel;
    if (frame == Frame::main)
        return policy.admitsUrl(url) ? Decision::allow : Decision::cancel;
    return subFrameSchemes().contains(scheme) ? Decision::allow : Decision::cancel;
}

bool WebNavigationPolicy::admitsRequest(const AddressPolicy& policy, const QUrl& url)
{
    const QString scheme = webNavigationScheme(url);
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") || scheme == QLatin1String("about"))
        return true;
    // The policy is asked about a web socket as if it were the matching web address; the default
    // ports agree, 80 for ws and http, 443 for wss and https. Schemes outside these four, such as
    // file, are refused.
    QUrl asHttp = url;
    if (scheme == QLatin1String("ws"))
        asHttp.setScheme(QStringLiteral("http"));
    else if (scheme == QLatin1String("wss"))
        asHttp.setScheme(QStringLiteral("https"));
    else if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // An exemption skips the text rules but not admitsUrl. The rules can take the original URL
    // because their scheme part accepts any letters: ws to a 10. host matches just as http does.
    return policy.admitsUrl(asHttp) && (policy.exemptFromTextRules(asHttp) || !isBlockedByRules(url));
}

} // namespace velmo
