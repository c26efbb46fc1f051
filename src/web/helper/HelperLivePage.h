#pragma once

#include <QCborMap>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUrl>
#include <memory>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;
class QWindow;

namespace velmo {

class AddressPolicy;
class GuardedRequestInterceptor;
class GuardedWebPage;
class HostVetting;

// A live page in the web helper: the address tested and resolved to public addresses, then the page in a
// window of the helper's placed inside the program's host window (whose id the program sends).
// It reports, as events: the window, load progress, the first commit, the finished load, a failure or crash,
// a refused address, whether an editable element has the focus, and links to open in the user's browser.
// The focus report comes from a script in its own world through a channel only that world sees. Escape, and
// Space while no editable element has the focus, are the program's keys: they are sent on, not to the page.
// A link opens in the user's browser only right after the user pressed a mouse button or a key in the page,
// so that a script of the page cannot open the browser by itself (the engine reports script navigations of
// the main frame as link clicks).
class HelperLivePage final : public QObject {
    Q_OBJECT
public:
    HelperLivePage(const AddressPolicy& policy, const HostVetting& vetting, GuardedRequestInterceptor& interceptor,
        QUrl url, QSize size, qint64 hostWindow, QObject* parent = nullptr);
    ~HelperLivePage() override;

    void start();
    void resizeTo(QSize size);

    // Called by the page's own script world only.
    Q_INVOKABLE void editing(const QString& frame, bool on);
    Q_INVOKABLE void committed();

    static constexpr int userActionMs = 1500;

Q_SIGNALS:
    void event(const QCborMap& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void placeInHost();
    void userActed();
    void send(const QString& op, const QCborMap& extra = {});

    const AddressPolicy& m_policy;
    const HostVetting& m_vetting;
    GuardedRequestInterceptor& m_interceptor;
    QUrl m_url;
    QSize m_size;
    qint64 m_hostWindow = 0;
    QWebEngineProfile* m_profile = nullptr;
    GuardedWebPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    std::unique_ptr<QWindow> m_host;
    std::unique_ptr<QWebEngineView> m_view;
    bool m_committed = false;
    bool m_editing = false;
    QSet<QString> m_editingFrames;
    QElapsedTimer m_sinceUserAction;
};

} // namespace velmo
