#include "web/helper/HelperLivePage.h"

#include "web/AddressGuard.h"
#include "web/AddressPolicy.h"
#include "web/HostVetting.h"
#include "web/PageScripts.h"
#include "web/WebNavigationPolicy.h"
#include "web/helper/GuardedRequestInterceptor.h"
#include "web/helper/GuardedWebPage.h"

#include <QFile>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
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
    GuardedRequestInterceptor& interceptor, QUrl url, QSize size, QObject* parent)
    : QObject(parent)
    , m_policy(policy)
    , m_vetting(vetting)
    , m_interceptor(interceptor)
    , m_url(std::move(url))
    , m_size(size.boundedTo(QSize(4096, 4096)).expandedTo(QSize(1, 1)))
{
}

HelperLivePage::~HelperLivePage()
{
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
    QtConcurrent::run([vetting, host] {
        return vetting->resolvesToPublicAddresses(host, std::chrono::seconds(8));
    }).then(this, [this](bool isPublic) {
        if (!isPublic) {
            send(QStringLiteral("liveRefused"));
            return;
        }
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
    m_page = new GuardedWebPage(m_policy, GuardedWebPage::Mode::livePage, m_profile);
    m_page->openInBrowser = [this](const QUrl& url) {
        send(QStringLiteral("linkOut"), QCborMap { { QStringLiteral("url"), url.toString(QUrl::FullyEncoded) } });
    };
    // The channel lives in the script world of our own scripts: page scripts cannot reach it.
    m_channel = new QWebChannel();
    m_channel->registerObject(QStringLiteral("velmo"), this);
    m_page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);

    QWebEngineScript report;
    report.setName(QStringLiteral("velmo-live"));
    report.setWorldId(QWebEngineScript::ApplicationWorld);
    report.setInjectionPoint(QWebEngineScript::DocumentReady);
    report.setRunsOnSubFrames(false);
    report.setSourceCode(channelScript
        + QStringLiteral("\nnew QWebChannel(qt.webChannelTransport,function(c){var v=c.objects.velmo;v.committed();")
        + PageScripts::liveStyle() + PageScripts::focusReport(QStringLiteral("v.editing")) + QStringLiteral("});"));
    m_page->scripts().insert(report);

    m_view = std::make_unique<QWebEngineView>();
    m_view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    m_view->setPage(m_page);
    m_view->setZoomFactor(0.8);
    m_view->setGeometry(QRect(QPoint(-20000, -20000), m_size));
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int percent) {
        send(QStringLiteral("liveProgress"), QCborMap { { QStringLiteral("value"), percent } });
    });
    connect(m_page, &QWebEnginePage::loadFinished, this,
        [this](bool ok) { send(ok ? QStringLiteral("liveFinish") : QStringLiteral("liveFail")); });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] { send(QStringLiteral("liveFail")); });
    m_view->show();
    send(QStringLiteral("liveWindow"), QCborMap { { QStringLiteral("wid"), qint64(m_view->winId()) } });
    m_page->load(m_url);
}

void HelperLivePage::resizeTo(QSize size)
{
    m_size = size.boundedTo(QSize(4096, 4096)).expandedTo(QSize(1, 1));
    if (m_view)
        m_view->resize(m_size);
}

void HelperLivePage::editing(bool on)
{
    send(QStringLiteral("liveEditing"), QCborMap { { QStringLiteral("on"), on } });
}

void HelperLivePage::committed()
{
    if (m_committed)
        return;
    m_committed = true;
    send(QStringLiteral("liveCommit"));
}

} // namespace velmo
