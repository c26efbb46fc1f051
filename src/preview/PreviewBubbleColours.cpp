// The colours of an image item in the bubble: the eyedropper's loupe over the picture, the palette row beside
// the footer, and the shelf's keys while the eyedropper is on.
#include "preview/PreviewBubble.h"

#include "app/model/AppModel.h"
#include "platform/FutureReply.h"
#include "preview/BubbleEyedropper.h"
#include "preview/ColourKeeper.h"
#include "preview/EyedropperRow.h"
#include "preview/PaletteStrip.h"
#include "preview/PixelPicker.h"

#include <QPointer>

namespace velmo {

void PreviewBubble::makeEyedropper()
{
    m_colourKeeper = std::make_unique<ColourKeeper>(m_services.model);
    m_eyedropper = std::make_unique<BubbleEyedropper>(*m_colourKeeper);
    // Turning the eyedropper on or off takes back a pending notice and writes the hint or the resting text.
    connect(m_eyedropper.get(), &BubbleEyedropper::subtitleChanged, this, [this](const QString& text, bool accent) {
        m_services.scheduler.cancel(m_noticeTask);
        m_noticeTask = 0;
        setSubtitle(text, accent, false);
    });
    connect(m_eyedropper.get(), &BubbleEyedropper::noticed, this, &PreviewBubble::notice);
    HistoryList* history = &m_services.model.history();
    m_eyedropper->setPictureLoader([history](const QString& id) { return history->fullImage(id); });
}

void PreviewBubble::fillPictureTools(const QSizeF& size)
{
    if (!m_pictureTools)
        return;
    QPointer<BubblePicture> view(m_previewImageView);
    if (PixelPicker* picker
        = m_eyedropper->attachPicture(m_previewImageView, [view] { return view ? view->image() : QImage(); }))
        connect(picker, &PixelPicker::missed, this, &PreviewBubble::beep);
    auto* row = new EyedropperRow;
    m_pictureTools->addWidget(row);
    if (m_pictureRow)
        m_pictureRow->installEventFilter(this);
    // The strip's room: the content's width less the margins and the eyedropper button, less the footer
    // unless that leaves the strip under 264 points, in which case the footer gives way.
    const qreal room = BubbleGeometry::contentArea(size, m_side).width() - 24 - 34;
    const qreal footer = (m_footer ? m_footer->sizeHint().width() : 0) + 18;
    m_footerGivesWay = room - footer < 264;
    row->strip()->setMaxWidth(std::max<qreal>(0, m_footerGivesWay ? room : room - footer));
    m_eyedropper->attachRow(row);
}

void PreviewBubble::pictureShown(const QString& id, const QImage& image)
{
    if (!image.isNull())
        m_eyedropper->loadPalette(id, image);
}

bool PreviewBubble::isPicking() const { return m_eyedropper->isPicking(); }

void PreviewBubble::pickAtPointer() { m_eyedropper->pickAtPointer(); }

void PreviewBubble::setPicking(bool on) { m_eyedropper->setPicking(on); }

void PreviewBubble::nudgePicker(int x, int y) { m_eyedropper->nudgePicker(x, y); }

} // namespace velmo
