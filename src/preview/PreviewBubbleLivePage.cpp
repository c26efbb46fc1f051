// The preview bubble: a link's live page in the link body, asked for with "Show Live Page" or shown at once
// while link previews are on.
#include "app/model/AppModel.h"
#include "app/model/CopyPaste.h"
#include "app/prefs/Preferences.h"
#include "model/ClipPresentation.h"
#include "platform/DesktopOpener.h"
#include "preview/BubbleGeometry.h"
#include "preview/BubbleTexts.h"
#include "preview/LivePageView.h"
#include "preview/PreviewBubble.h"
#include "web/AddressPolicy.h"
#include "web/WebHelperClient.h"

namespace velmo {

LivePageView* PreviewBubble::livePage() const { return m_livePage; }

bool PreviewBubble::showsLivePage(const Clip& clip) const
{
    if (!m_services.webHelper || BubbleGeometry::presentation(clip) != ClipPresentation::link)
        return false;
    const std::optional<QUrl> url = BubbleTexts::itemUrl(clip.preview);
    if (!url || !m_services.webHelper->policy().admitsUrl(*url))
        return false;
    return m_services.model.prefs().shelf().linkPreviews() || (m_liveRequested && *m_liveRequested == clip.id);
}

void PreviewBubble::requestLivePage(const Clip& clip)
{
    if (!m_lastParent)
        return;
    m_liveRequested = clip.id;
    m_clip.reset(); // so that the same item is built again
    show(clip, BubbleGeometry::toQt(m_lastAnchor, m_primaryBottom).toRect(), m_lastParent);
}

QWidget* PreviewBubble::makeLivePageBody(const Clip& clip)
{
    const std::optional<QUrl> url = BubbleTexts::itemUrl(clip.preview);
    std::optional<QImage> snapshot;
    if (const std::optional<LinkMeta> meta = m_services.model.paste().linkMetaCache().object(clip.id);
        meta && meta->image)
        snapshot = QImage::fromData(*meta->image);
    auto* page = new LivePageView(*m_services.webHelper, url.value_or(QUrl()), snapshot);
    DesktopOpener* opener = m_services.opener;
    connect(page, &LivePageView::openInBrowserRequested, this, [opener](const QUrl& link) {
        if (opener)
            opener->openUrl(link);
    });
    // Escape, and Space outside the page's text fields, close the bubble as they do elsewhere in it.
    connect(page, &LivePageView::programKey, this, [this](Qt::Key) { close(true); });
    m_livePage = page;
    return page;
}

void PreviewBubble::stopLivePage()
{
    if (m_livePage)
        m_livePage->stop();
    m_livePage = nullptr;
}

} // namespace velmo
