#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace velmo {

class AddressPolicy;

// The rules every web view of copied links answers by: the text rules that refuse local, private and
// user-information addresses for any load, and where a navigation may go in a page snapshot and in the live
// page (main frame only where the address guard admits, sub-frames only a few schemes, clicked links of a
// live page opened in the user's browser instead). Pure decisions; any thread.
class WebNavigationPolicy {
public:
    enum class Frame { main, sub, none }; // none: a navigation meant for a new window
    enum class Kind { linkClick, other };
    enum class Decision { allow, cancel, openInBrowser }; // openInBrowser cancels too

    // The user agent every web view of copied links sends.
    static QString userAgent();
    // The 32 text rules, in order; each refuses any load whose address text it matches (letter case ignored).
    static const QStringList& blockedHostPatterns();
    static bool isBlockedByRules(const QUrl& url);
    static const QStringList& subFrameSchemes(); // http, https, about, data, blob
    static const QStringList& linkOutSchemes(); // http, https
    // Whether a link the user clicked in a live page is handed to the browser: http or https to a public host
    // (any port: the browser, not this program, connects). Local hosts are never opened, as they are never
    // fetched.
    static bool opensInBrowser(const AddressPolicy& policy, const QUrl& url);

    static Decision snapshotAction(const AddressPolicy& policy, const QUrl& url, Frame frame);
    static Decision livePageAction(const AddressPolicy& policy, const QUrl& url, Frame frame, Kind kind);
    // One request the engine is about to make (any frame, any resource): refused unless its scheme is one the
    // engine keeps in memory or its address passes both the rules and the policy's address text test.
    static bool admitsRequest(const AddressPolicy& policy, const QUrl& url);
};

} // namespace velmo
