#pragma once

#include "web/FilteringProxy.h"
#include "web/WebNavigationPolicy.h"

#include <QUrl>
#include <QWebEnginePage>

namespace velmo {

class AddressPolicy;

// A page of a copied link in the web helper: its navigations answer by the snapshot or the live-page rules,
// it opens no windows (a link meant for a new window is judged like a click without a target frame), grants
// no permission and lets nothing play by itself; it starts muted. The page's own dialogs never show: an alert is
// answered with nothing, a confirmation (and leaving the page) with no, a prompt with no answer, a file chooser
// with no file and a site's request for a password with none, so no window of the engine's but the view ever
// takes the screen or the keyboard. A link that is to open in the user's browser is told through
// openInBrowserRequested. It answers the helper's proxy, and only that, with the proxy's credentials.
class GuardedWebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    enum class Mode { snapshot, livePage };

    GuardedWebPage(const AddressPolicy& policy, Mode mode, const FilteringProxy::Credentials& proxy,
        QWebEngineProfile* profile, QObject* parent = nullptr);

Q_SIGNALS:
    // A link the rules send to the user's browser.
    void openInBrowserRequested(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(
        const QUrl& securityOrigin, const QString& message, const QString& defaultValue, QString* result) override;
    QStringList chooseFiles(
        FileSelectionMode mode, const QStringList& oldFiles, const QStringList& acceptedMimeTypes) override;

private:
    WebNavigationPolicy::Decision decide(
        const QUrl& url, WebNavigationPolicy::Frame frame, WebNavigationPolicy::Kind kind) const;

    const AddressPolicy& m_policy;
    Mode m_mode;
};

} // namespace velmo
