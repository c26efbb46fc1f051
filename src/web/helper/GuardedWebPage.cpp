/*
 * Puts the navigation rules and a set of refusals between a web page and the user. Navigations
 * reach acceptNavigationRequest, which asks decide for the verdict of the page's mode and either
 * lets the engine go on, cancels, or cancels and emits openInBrowserRequested. A window asked for
 * by a live page becomes a short-lived probe that passes its first target through the same decide.
 * The constructor turns off engine features and answers permission, file, quota and certificate
 * requests with a refusal.
 */
#include "web/helper/GuardedWebPage.h"

#include <QAuthenticator>

#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

namespace velmo {

namespace {

    // Stands in for a window a page asked for: it sees the first navigation meant for it, hands it to its
    // opener's rules as a navigation without a target frame, and is gone.
    class GuardedWindowProbe final : public QWebEnginePage {
    public:
        // The probe shares its opener's profile but gets no parent, so it has to delete itself.
        GuardedWindowProbe(QWebEngineProfile* profile, std::function<void(const QUrl&, bool)> judge)
            : QWebEnginePage(profile)
            , m_judge(std::move(judge))
        {
        }

    protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override
        {
            // The judge is taken out before it is called, so a second navigation arriving before
            // the deferred deletion finds it empty and is not judged again.
            if (m_judge) {
                auto judge = std::exchange(m_judge, {});
                judge(url, type == NavigationTypeLinkClicked);
            }
            // Deletion waits for the event loop because the engine is still inside a call on this
            // page. Returning false means the probe itself loads nothing.
            deleteLater();
            return false;
        }

    private:
        std::function<void(const QUrl&, bool)> m_judge;
    };

} // namespace

// The policy is held by reference and must outlive the page; the proxy credentials are copied into
// the handler below.
GuardedWebPage::GuardedWebPage(const AddressPolicy& policy, Mode mode, const FilteringProxy::Credentials& proxy,
    QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_policy(policy)
    , m_mode(mode)
{
    // Every connection goes through the loopback proxy; a challenge from anywhere else gets nothing.
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
        [proxy](const QUrl&, QAuthenticator* authenticator, const QString& proxyHost) {
            // The comparison is by exact text: a proxy reported as localhost would get no
            // credentials.
            if (proxyHost == QLatin1String("127.0.0.1")) {
                authenticator->setUser(proxy.user);
                authenticator->setPassword(proxy.password);
            }
        });
    // A site's own request for a user name and password is cancelled.
    connect(this, &QWebEnginePage::authenticationRequired, this,
        [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
    // HelperLivePage::userActed lifts this at the first click or key press in a live page.
    setAudioMuted(true);
    QWebEngineSettings* s = settings();
    // This stops scripts from opening windows without a user gesture; windows that follow a click
    // still arrive at createWindow.
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    // Prefetching would look up the host names of links nobody has followed.
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    // Without the viewer a PDF becomes a download, and HelperLivePage cancels downloads.
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
        [this](const QUrl& origin, Feature feature) { setFeaturePermission(origin, feature, PermissionDeniedByUser); });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
        [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
        [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
        [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
    // Choosing none lets the connection go on without a certificate, so no identity of the user's
    // is offered.
    connect(this, &QWebEnginePage::selectClientCertificate, this,
        [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
}

// The kind counts only for a live page; in a snapshot a clicked link is judged like any other
// navigation.
WebNavigationPolicy::Decision GuardedWebPage::decide(
    const QUrl& url, WebNavigationPolicy::Frame frame, WebNavigationPolicy::Kind kind) const
{
    return m_mode == Mode::snapshot ? WebNavigationPolicy::snapshotAction(m_policy, url, frame)
                                    : WebNavigationPolicy::livePageAction(m_policy, url, frame, kind);
}

bool GuardedWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    const auto decision = decide(url, isMainFrame ? WebNavigationPolicy::Frame::main : WebNavigationPolicy::Frame::sub,
        type == NavigationTypeLinkClicked ? WebNavigationPolicy::Kind::linkClick : WebNavigationPolicy::Kind::other);
    // Handing a link over also returns false, so the page stays in place. The signal is only a
    // request: HelperLivePage drops it unless the user acted in the page shortly before.
    if (decision == WebNavigationPolicy::Decision::openInBrowser)
        Q_EMIT openInBrowserRequested(url);
    return decision == WebNavigationPolicy::Decision::allow;
}

QWebEnginePage* GuardedWebPage::createWindow(WebWindowType)
{
    // A snapshot opens nothing at all; a live page judges where the window would have gone and at most opens
    // that in the browser. No page ever gets a window of its own.
    if (m_mode == Mode::snapshot)
        return nullptr;
    // Only openInBrowser has an effect here. A window whose navigation is not a link click gets
    // allow or cancel from decide, and both end with nothing opened.
    return new GuardedWindowProbe(profile(), [this](const QUrl& url, bool clicked) {
        if (decide(url, WebNavigationPolicy::Frame::none,
                clicked ? WebNavigationPolicy::Kind::linkClick : WebNavigationPolicy::Kind::other)
            == WebNavigationPolicy::Decision::openInBrowser)
            Q_EMIT openInBrowserRequested(url);
    });
}

void GuardedWebPage::javaScriptAlert(const QUrl&, const QString&) { }

// False is what the script would see if the user had pressed Cancel.
bool GuardedWebPage::javaScriptConfirm(const QUrl&, const QString&) { return false; }

// With false the script receives null, and the result string is left unset.
bool GuardedWebPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) { return false; }

// An empty list counts as a cancelled chooser, so the page receives no file.
QStringList GuardedWebPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) { return {}; }

} // namespace velmo
