#include "web/helper/HelperSnapshotJob.h"

#include "platform/FutureReply.h"
#include "web/AddressGuard.h"
#include "web/AddressPolicy.h"
#include "web/HostVetting.h"
#include "web/PageScripts.h"
#include "web/SnapshotPicture.h"
#include "web/WebNavigationPolicy.h"
#include "web/helper/GuardedRequestInterceptor.h"
#include "web/helper/GuardedWebPage.h"

#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtConcurrent/QtConcurrentRun>

namespace velmo {

HelperSnapshotJob::HelperSnapshotJob(const AddressPolicy& policy, const HostVetting& vetting,
    GuardedRequestInterceptor& interceptor, QUrl url, QObject* parent)
    : QObject(parent)
    , m_policy(policy)
    , m_vetting(vetting)
    , m_interceptor(interceptor)
    , m_url(std::move(url))
{
}

HelperSnapshotJob::~HelperSnapshotJob()
{
    // The view and the page go before the profile they use.
    m_view.reset();
    delete m_page;
    delete m_profile;
}

void HelperSnapshotJob::start()
{
    const QString host = AddressGuard::hostOf(m_url);
    if (!m_policy.admitsUrl(m_url) || host.isEmpty()) {
        QTimer::singleShot(0, this, [this] { end(std::nullopt); });
        return;
    }
    const HostVetting* vetting = &m_vetting;
    // The page's own continuation: stopped meanwhile, the page takes it along.
    whenReady(QtConcurrent::run(
                  [vetting, host] { return vetting->resolvesToPublicAddresses(host, std::chrono::seconds(8)); }),
        this, [this](bool isPublic) {
            if (!isPublic) {
                end(std::nullopt);
                return;
            }
            load();
        });
}

void HelperSnapshotJob::load()
{
    m_profile = new QWebEngineProfile(); // no name: off the record, its own store in memory
    m_profile->setHttpUserAgent(WebNavigationPolicy::userAgent());
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setUrlRequestInterceptor(&m_interceptor);
    m_profile->setSpellCheckEnabled(false);
    // A page that is a file to download is no page: nothing is saved, and there is nothing to photograph.
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* download) {
        download->cancel();
        end(std::nullopt);
    });
    m_page = new GuardedWebPage(m_policy, GuardedWebPage::Mode::snapshot, m_interceptor.proxyCredentials(), m_profile);
    m_view = std::make_unique<QWebEngineView>();
    // The view is drawn for its picture only. Its window is kept from the window manager (which would give it the
    // focus and with it what the user types), takes no focus and no input, and lies off every screen.
    m_view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
        | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    m_view->setAttribute(Qt::WA_ShowWithoutActivating);
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setPage(m_page);
    m_view->setGeometry(-20000, -20000, 1280, 800);
    m_view->show();
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok) {
            end(std::nullopt);
            return;
        }
        // Each finished navigation schedules its own clean-up and picture; the first picture ends the job.
        QTimer::singleShot(settleMs, this, &HelperSnapshotJob::settled);
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] { end(std::nullopt); });
    m_page->load(m_url);
}

void HelperSnapshotJob::settled()
{
    if (m_ended || !m_page)
        return;
    // Kept: the page answers a script with no context object, even while it goes with this job.
    QPointer<HelperSnapshotJob> self(this);
    m_page->runJavaScript(PageScripts::cleanUp(), QWebEngineScript::ApplicationWorld, [self](const QVariant&) {
        if (self)
            QTimer::singleShot(paintMs, self, &HelperSnapshotJob::photograph);
    });
}

void HelperSnapshotJob::photograph()
{
    if (m_ended || !m_view)
        return;
    const QImage screen = m_view->grab(QRect(0, 0, 1280, 800)).toImage();
    end(SnapshotPicture::jpeg(screen));
}

void HelperSnapshotJob::end(std::optional<QByteArray> picture)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Stop);
    Q_EMIT finished(picture);
}

} // namespace velmo
