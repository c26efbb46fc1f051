#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>

class QWebEngineProfile;
class QWebEngineView;

namespace velmo {

class AddressPolicy;
class GuardedRequestInterceptor;
class GuardedWebPage;
class HostVetting;

// One page snapshot in the web helper: the host resolved to public addresses, the page loaded off screen in
// a 1280 × 800 view of its own off-the-record profile, 2.0 s to settle after it loaded, the clean-up script,
// 0.4 s to paint, then the first screenful as a 720-pixel JPEG. Ends once, with finished(), with the picture
// or none (a failed or crashed page, a blank picture). The caller's budget bounds it; it keeps no clock.
class HelperSnapshotJob final : public QObject {
    Q_OBJECT
public:
    static constexpr int settleMs = 2000;
    static constexpr int paintMs = 400;

    HelperSnapshotJob(const AddressPolicy& policy, const HostVetting& vetting, GuardedRequestInterceptor& interceptor,
        QUrl url, QObject* parent = nullptr);
    ~HelperSnapshotJob() override;

    void start();

Q_SIGNALS:
    void finished(const std::optional<QByteArray>& picture);

private:
    void load();
    void settled();
    void photograph();
    void end(std::optional<QByteArray> picture);

    const AddressPolicy& m_policy;
    const HostVetting& m_vetting;
    GuardedRequestInterceptor& m_interceptor;
    QUrl m_url;
    QWebEngineProfile* m_profile = nullptr;
    GuardedWebPage* m_page = nullptr;
    std::unique_ptr<QWebEngineView> m_view;
    bool m_loaded = false;
    bool m_ended = false;
};

} // namespace velmo
