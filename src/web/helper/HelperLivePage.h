#pragma once

#include <QCborMap>
#include <QObject>
#include <QSize>
#include <QUrl>
#include <memory>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace velmo {

class AddressPolicy;
class GuardedRequestInterceptor;
class GuardedWebPage;
class HostVetting;

// A live page in the web helper: the address tested and resolved to public addresses, then the page in a
// borderless window of its own that the program embeds in its preview bubble (it is told the window's id).
// It reports, as events: the window, load progress, the first commit, the finished load, a failure or crash,
// a refused address, whether an editable element has the focus, and links to open in the user's browser.
// The focus report comes from a script in its own world through a channel only that world sees.
class HelperLivePage final : public QObject {
    Q_OBJECT
public:
    HelperLivePage(const AddressPolicy& policy, const HostVetting& vetting, GuardedRequestInterceptor& interceptor,
        QUrl url, QSize size, QObject* parent = nullptr);
    ~HelperLivePage() override;

    void start();
    void resizeTo(QSize size);

    // Called by the page's own script world only.
    Q_INVOKABLE void editing(bool on);
    Q_INVOKABLE void committed();

Q_SIGNALS:
    void event(const QCborMap& event);

private:
    void load();
    void send(const QString& op, const QCborMap& extra = {});

    const AddressPolicy& m_policy;
    const HostVetting& m_vetting;
    GuardedRequestInterceptor& m_interceptor;
    QUrl m_url;
    QSize m_size;
    QWebEngineProfile* m_profile = nullptr;
    GuardedWebPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    std::unique_ptr<QWebEngineView> m_view;
    bool m_committed = false;
};

} // namespace velmo
