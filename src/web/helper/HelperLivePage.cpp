#include "web/helper/HelperLivePage.h"

#include "platform/FutureReply.h"
#include "web/AddressGuard.h"
#include "web/AddressPolicy.h"
#include "web/HostVetting.h"
#include "web/PageScripts.h"
#include "web/WebNavigationPolicy.h"
#include "web/helper/GuardedRequestInterceptor.h"
#include "web/helper/GuardedWebPage.h"

#include <QChildEvent>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

namespace velmo {

namespace {

    QString helperLiveChannelScript()
    {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

} // namespace

HelperLivePage::HelperLivePage(const AddressPolicy& policy, const HostVetting& vetting,
    GuardedRequestInterceptor& interceptor, QUrl url, QSize size, qint64 hostWindow, QObject* parent)
    : QObject(parent)
    , m_policy(policy)
    , m_vetting(vetting)
    , m_interceptor(interceptor)
    , m_url(std::move(url))
    , m_size(size.boundedTo(QSize(4096, 4096)).expandedTo(QSize(1, 1)))
    , m_hostWindow(hostWindow)
{
}

HelperLivePage::~HelperLivePage()
{
    if (m_view && m_view->windowHandle())
        m_view->windowHandle()->setParent(nullptr);
    m_view.reset();
    delete m_page;
    delete m_channel;
    delete m_profile;
}

void HelperLivePage::send(const QString& op, const QCborMap& extra)
{
    QCborMap message = extra;
    message.insert(QStringLiteral("op"), op);
    Q_EMIT event(message);
}

void HelperLivePage::start()
{
    const QString host = AddressGuard::hostOf(m_url);
    if (!m_policy.admitsUrl(m_url) || host.isEmpty()) {
        QTimer::singleShot(0, this, [this] { send(QStringLiteral("liveRefused")); });
        return;
    }
    const HostVetting* vetting = &m_vetting;
    // The page's own continuation: stopped meanwhile, the page takes it along.
    // A host with no answer (offline, or a name that does not resolve) is a page that could not be loaded; only
    // an address the policy refuses is one that is never previewed.
    whenReady(QtConcurrent::run([vetting, host] { return vetting->judge(host, std::chrono::seconds(8)); }), this,
        [this](HostVetting::Verdict verdict) {
            if (verdict == HostVetting::Verdict::refused)
                send(QStringLiteral("liveRefused"));
            else if (verdict == HostVetting::Verdict::unanswered)
                send(QStringLiteral("liveFail"));
            else
                load();
        });
}

void HelperLivePage::load()
{
    const QString channelScript = helperLiveChannelScript();
    if (channelScript.isEmpty()) {
        send(QStringLiteral("liveUnavailable"));
        return;
    }
    m_profile = new QWebEngineProfile();
    m_profile->setHttpUserAgent(WebNavigationPolicy::userAgent());
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setUrlRequestInterceptor(&m_interceptor);
    m_profile->setSpellCheckEnabled(false);
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
        [](QWebEngineDownloadRequest* download) { download->cancel(); });
    m_page = new GuardedWebPage(m_policy, GuardedWebPage::Mode::livePage, m_interceptor.proxyCredentials(), m_profile);
    connect(m_page, &GuardedWebPage::openInBrowserRequested, this, [this](const QUrl& url) {
        if (!m_sinceUserAction.isValid() || m_sinceUserAction.elapsed() > userActionMs)
            return;
        m_sinceUserAction.invalidate();
        send(QStringLiteral("linkOut"), QCborMap { { QStringLiteral("url"), url.toString(QUrl::FullyEncoded) } });
    });
    // The channel lives in the script world of our own scripts: page scripts cannot reach it.
    m_channel = new QWebChannel();
    m_channel->registerObject(QStringLiteral("velmo"), this);
    m_page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);

    QWebEngineScript report;
    report.setName(QStringLiteral("velmo-live"));
    report.setWorldId(QWebEngineScript::ApplicationWorld);
    report.setInjectionPoint(QWebEngineScript::DocumentReady);
    // Every frame reports its own fields (a field inside an embedded frame takes Space too). The channel reaches
    // the top frame only: the other frames post their reports to it, and it passes them on. The top frame alone
    // says the page has committed and gets the page style.
    report.setRunsOnSubFrames(true);
    report.setSourceCode(channelScript
        + QStringLiteral("\n(function(){var send;if(window===window.top){var v=null,q=[];"
                         "send=function(i,e){if(v)v.editing(i,e);else q.push([i,e]);};"
                         "window.addEventListener('message',function(m){var d=m.data&&m.data.velmoFrameEditing;"
                         "if(d&&typeof d[0]==='string')send(d[0],d[1]===true);});"
                         "new QWebChannel(qt.webChannelTransport,function(c){v=c.objects.velmo;v.committed();")
        + PageScripts::liveStyle()
        + QStringLiteral("q.forEach(function(x){v.editing(x[0],x[1]);});q=[];});}else{"
                         "send=function(i,e){window.top.postMessage({velmoFrameEditing:[i,e]},'*');};}")
        + PageScripts::focusReport(QStringLiteral("send")) + QStringLiteral("})();"));
    m_page->scripts().insert(report);

    QWindow* host = m_hostWindow > 0 ? QWindow::fromWinId(WId(m_hostWindow)) : nullptr;
    if (!host) {
        send(QStringLiteral("liveUnavailable"));
        return;
    }
    m_host.reset(host);
    m_view = std::make_unique<QWebEngineView>();
    m_view->setAttribute(Qt::WA_NativeWindow);
    m_view->setPage(m_page);
    m_view->setZoomFactor(0.8);
    // The engine's menu would be a window of its own, outside the bubble.
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    // Far off screen while it is a window of its own, before it is placed in the host (and whenever the engine
    // makes Qt create it anew, which makes it a window of its own again for a moment).
    m_view->setGeometry(QRect(QPoint(-20000, -20000), m_size));
    m_view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    m_view->winId();
    placeInHost();
    // The engine's input widget comes and goes with its render process: watch the view for it.
    m_view->installEventFilter(this);
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int percent) {
        send(QStringLiteral("liveProgress"), QCborMap { { QStringLiteral("value"), percent } });
    });
    connect(m_page, &QWebEnginePage::loadFinished, this,
        [this](bool ok) { send(ok ? QStringLiteral("liveFinish") : QStringLiteral("liveFail")); });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] { send(QStringLiteral("liveFail")); });
    m_view->show();
    m_page->load(m_url);
}

void HelperLivePage::resizeTo(QSize size)
{
    m_size = size.boundedTo(QSize(4096, 4096)).expandedTo(QSize(1, 1));
    if (m_view)
        m_view->resize(m_size);
}

void HelperLivePage::editing(const QString& frame, bool on)
{
    // Each frame reports only its own focus, and reports arrive from the frames in any order: the page is
    // editing while any frame says a field of its own has the focus.
    // The page's own scripts can post reports too: they can only say what they could do anyway (hold a field's
    // focus), and a flood of names is bounded.
    if (frame.size() > 32)
        return;
    if (on && m_editingFrames.size() < 64)
        m_editingFrames.insert(frame);
    else
        m_editingFrames.remove(frame);
    const bool editing = !m_editingFrames.isEmpty();
    if (editing == m_editing)
        return;
    m_editing = editing;
    send(QStringLiteral("liveEditing"), QCborMap { { QStringLiteral("on"), editing } });
}

void HelperLivePage::placeInHost()
{
    // The page's window lives inside the program's host window, never as a window of its own. A window made
    // anew keeps its parent in Qt's eyes but not on the X server, so it is taken out and put back.
    QWindow* window = m_view ? m_view->windowHandle() : nullptr;
    if (!window || !m_host)
        return;
    if (window->parent() == m_host.get()) {
        window->setPosition(-20000, -20000);
        window->setParent(nullptr);
    }
    window->setParent(m_host.get());
    window->setPosition(0, 0);
}

bool HelperLivePage::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::WinIdChange:
        // The engine's drawing surface makes Qt create the view's window anew: place the new one too.
        if (watched == m_view.get())
            QTimer::singleShot(0, this, &HelperLivePage::placeInHost);
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        if (auto* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
        break;
    case QEvent::MouseButtonPress:
        userActed();
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool programKey = key->key() == Qt::Key_Escape || (key->key() == Qt::Key_Space && plain && !m_editing);
        if (programKey) {
            if (event->type() == QEvent::KeyPress)
                send(QStringLiteral("liveKey"),
                    QCborMap { { QStringLiteral("key"),
                        key->key() == Qt::Key_Escape ? QStringLiteral("escape") : QStringLiteral("space") } });
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress)
            userActed();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void HelperLivePage::userActed()
{
    m_sinceUserAction.start();
    // The page is heard only once the user has done something in it (and so may have played something).
    if (m_page && m_page->isAudioMuted())
        m_page->setAudioMuted(false);
}

void HelperLivePage::committed()
{
    if (m_committed)
        return;
    m_committed = true;
    send(QStringLiteral("liveCommit"));
}

} // namespace velmo
