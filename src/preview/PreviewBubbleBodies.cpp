// The bubble's body per kind of item: text and code in a scrolling text view (the full text loaded off the
// GUI thread), the picture, the link, the colour's notations, the file, the group of files and the video.
#include "preview/PreviewBubble.h"

#include "app/model/AppModel.h"
#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/model/ItemEdits.h"
#include "app/model/MessageLine.h"
#include "cards/FileGroupView.h"
#include "cards/FileThumbnails.h"
#include "model/FileGroup.h"
#include "platform/DesktopOpener.h"
#include "platform/FutureReply.h"
#include "preview/BubblePanel.h"
#include "preview/BubblePicture.h"
#include "preview/BubbleRule.h"
#include "preview/BubbleTexts.h"
#include "preview/BubbleVideo.h"
#include "preview/PreviewText.h"
#include "preview/WholeLinesLabel.h"
#include "theme/Colors.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"
#include "theme/ViewAppearance.h"
#include "web/AddressPolicy.h"
#include "web/WebHelperClient.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace velmo {

namespace {
    // HexArgb puts the alpha first, so a translucent colour keeps its transparency in a style
    // sheet: opaque red comes out as #ffff0000.
    QString previewBodiesCss(const QColor& c) { return c.name(QColor::HexArgb); }
} // namespace

// A beep handed in through the services takes precedence over the desktop's own.
void PreviewBubble::beep()
{
    if (m_services.beep)
        m_services.beep();
    else
        QApplication::beep();
}

// Builds the widget under the header for one kind of item. The result has no parent yet: rebuild()
// puts it into m_content and places it. Text, image and video bodies also leave something behind
// in the bubble (m_textView, m_previewImageView, m_video's load), which rebuild() and the later
// replies rely on.
QWidget* PreviewBubble::makeBody(const Clip& clip, ClipPresentation kind)
{
    switch (kind) {
    case ClipPresentation::text:
    case ClipPresentation::code: {
        const bool code = kind == ClipPresentation::code;
        // The order counts: scrollingText() sets m_textView, without which showText() does
        // nothing. The short preview is on show at once, and loadFullText() replaces it when the
        // whole text has arrived.
        QWidget* body = scrollingText(code);
        showText(clip.preview, code);
        loadFullText(clip, code);
        return body;
    }
    case ClipPresentation::image:
        return makeImageBody(clip);
    case ClipPresentation::link:
        return makeLinkBody(clip);
    case ClipPresentation::color:
        return makeColorBody(clip);
    case ClipPresentation::file:
        return makeFileBody(clip);
    case ClipPresentation::files:
        return makeFilesBody(clip);
    case ClipPresentation::video:
        return makeVideoBody(clip);
    }
    // A kind outside the cases above gets an empty widget rather than null, since rebuild() uses
    // the body without a check.
    return new QWidget;
}

namespace {
    // A body that scrolls where the bubble is shorter (or narrower) than the body's least size, with a thin bar
    // and no background of its own.
    QScrollArea* previewScrollingBody(QWidget* body)
    {
        // With a resizable widget the body fills the viewport while there is room, and the bars
        // come up once the viewport is smaller than the body's minimum size.
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setStyleSheet(QStringLiteral(
            "QScrollArea { background: transparent; }"
            "QScrollBar:vertical { width: 8px; background: transparent; margin: 2px; }"
            "QScrollBar:horizontal { height: 8px; background: transparent; margin: 2px; }"
            "QScrollBar::handle { background: rgba(128, 128, 128, 110); border-radius: 2px; min-height: 24px; "
            "min-width: 24px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
        scroll->setWidget(body);
        // Has to follow setWidget(), which turns the body's background filling on.
        body->setAutoFillBackground(false);
        return scroll;
    }
} // namespace

// Makes the view for both prose and code and registers it as m_textView. It starts read-only and
// empty; showText() or showDocument() fills it.
QWidget* PreviewBubble::scrollingText(bool code)
{
    auto* view = new QTextEdit;
    view->setObjectName(QStringLiteral("bubbleText"));
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Text pasted during an edit arrives without its formatting.
    view->setAcceptRichText(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setUndoRedoEnabled(true);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->viewport()->setAutoFillBackground(false);
    view->setProperty("velmoCode", code);
    // Tab leaves the text, also while it is edited; Ctrl+Return saves an edit.
    view->setTabChangesFocus(true);
    // The bubble sees the view's events before the view itself does, which is what lets it handle
    // keys there.
    view->installEventFilter(this);
    // Set before anything is shown: showText() and showDocument() look the view up here, not
    // through the returned pointer.
    m_textView = view;
    setProseLayout(!code);
    return view;
}

void PreviewBubble::showText(const QString& text, bool code)
{
    // Checked before a document is built, so that none is made with nowhere to go.
    if (!m_textView)
        return;
    showDocument(code ? PreviewText::highlightedDocument(text, highlightLimit) : PreviewText::proseDocument(text));
}

// Takes over the document: it is passed on to the view, or deleted here when the view has gone in
// the meantime. Callers must not use or delete it afterwards.
void PreviewBubble::showDocument(QTextDocument* document)
{
    if (!m_textView) {
        delete document;
        return;
    }
    // A changed copy of the view's own palette is set back, so its other colour roles stay. The
    // ink is resolved against m_content and therefore follows the bubble's appearance.
    QPalette palette = m_textView->palette();
    palette.setColor(QPalette::Text, ViewAppearance::resolved(m_content, Colors::velmoInk()));
    m_textView->setPalette(palette);
    PreviewText::show(*m_textView, document);
}

// Replaces the preview by the item's whole text in two waits: first for the stored payload, then
// for a worker that decodes it and, for prose, fills a document. Both replies come back to the
// bubble and are dropped if its content has changed since.
void PreviewBubble::loadFullText(const Clip& clip, bool code)
{
    // The number of the content this load belongs to. A load begun under 7 finds 8 in
    // m_contentGeneration once the content has moved on, and stops.
    const quint64 generation = m_contentGeneration;
    const QString id = clip.id;
    auto reading = m_services.model.paste().payload(id);
    whenReady(reading, this, [this, generation, id, code](std::optional<ClipboardPayload> payload) {
        // Without a payload the preview stays on show and m_fullTextLoaded stays false.
        if (!payload || generation != m_contentGeneration)
            return;
        // A long text takes a while to decode and to fill a document with: off the GUI thread. Code is
        // coloured on the GUI thread, and only up to the highlight limit.
        QThread* gui = thread();
        // The font and the GUI thread are fetched before the worker starts, so the worker's
        // function holds copies and touches nothing of the bubble, which may be gone before it
        // ends.
        const QFont font = PreviewText::proseFont();
        auto prepared = QtConcurrent::run([payload = std::move(*payload), code, gui, font] {
            LoadedText loaded;
            loaded.text = payload.text();
            // LoadedText is copied on its way through the future, so its copies share one holder
            // of the document pointer. When the last copy goes, a document still in the holder is
            // released by deleteLater(), which leaves the deletion to the document's own thread
            // even if the last copy dies on another one. For code the holder stays empty.
            if (loaded.text && !code)
                loaded.document = std::shared_ptr<QTextDocument*>(
                    new QTextDocument*(PreviewText::proseDocument(*loaded.text, font, gui)), [](QTextDocument** doc) {
                        if (*doc)
                            (*doc)->deleteLater();
                        delete doc;
                    });
            return loaded;
        });
        whenReady(prepared, this, [this, generation, id, code](LoadedText loaded) {
            // The second wait needs the same check again, and the item itself must still be the
            // one asked for. A payload without text also ends here and leaves the preview.
            if (!loaded.text || generation != m_contentGeneration || !m_clip || m_clip->id != id)
                return;
            // Editing or showing the text may close the bubble: it is looked at again before the news.
            QPointer<PreviewBubble> self(this);
            self->m_fullText = *loaded.text;
            self->m_fullTextLoaded = true;
            // An edit asked for before the text was there begins now, after m_fullText has been
            // set, so that it works on the whole text and not on the preview. The flag is cleared
            // first, so the request is carried out once.
            if (self->m_editWhenLoaded) {
                self->m_editWhenLoaded = false;
                self->setEditing(true);
            } else if (!self->m_editing) {
                // Reached when no edit is running: a running edit keeps what the user has typed.
                // Prose takes the document the worker made; code, or prose without a document, is
                // built by showText() here on the GUI thread.
                if (QTextDocument* doc = code ? nullptr : loaded.take())
                    self->showDocument(doc);
                else
                    self->showText(*loaded.text, code);
            }
            if (self)
                Q_EMIT self->fullTextArrived();
        });
    });
}

// Shows the cached thumbnail at once, if there is one, and swaps in the larger preview image when
// it has been made. Whichever picture is final goes to pictureShown(), which reads the palette
// from it.
QWidget* PreviewBubble::makeImageBody(const Clip& clip)
{
    auto* picture = new BubblePicture;
    picture->setObjectName(QStringLiteral("bubblePicture"));
    if (m_services.cachedThumbnail)
        if (const std::optional<QImage> thumb = m_services.cachedThumbnail(clip))
            picture->setImage(*thumb);
    // fillPictureTools() attaches the eyedropper to this view right after the body is made, so it
    // must be known by then.
    m_previewImageView = picture;
    // With no service to make a better image the thumbnail is already final. It may be null, in
    // which case pictureShown() loads no palette.
    if (!m_services.previewImage) {
        pictureShown(clip.id, picture->image());
        return picture;
    }
    const quint64 generation = m_contentGeneration;
    // A rebuild deletes the picture while the image may still be on its way; the guarded pointer
    // turns null then.
    QPointer<BubblePicture> view(picture);
    const QString id = clip.id;
    whenReady(m_services.previewImage(clip), this, [this, view, generation, id](const std::optional<QImage>& image) {
        if (!view || generation != m_contentGeneration)
            return;
        // A failed or empty result leaves the thumbnail standing, and the palette below is then
        // taken from that thumbnail.
        if (image && !image->isNull())
            view->setImage(*image);
        pictureShown(id, view->image());
    });
    return picture;
}

// Shows either the live page or a card of the link: host, fetched title and summary, address and
// buttons. A missing title or summary leaves no gap, as its label is not made at all.
QWidget* PreviewBubble::makeLinkBody(const Clip& clip)
{
    if (showsLivePage(clip))
        return makeLivePageBody(clip);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(10);
    auto* host
        = new ThemeLabel(BubbleTexts::linkHost(clip), ThemeFonts::system(22, QFont::DemiBold), Colors::velmoInk());
    host->setObjectName(QStringLiteral("bubbleLinkHost"));
    column->addWidget(host);
    // The page's own title and summary, when its metadata has been fetched.
    if (std::optional<LinkMeta> meta = m_services.model.paste().linkMetaCache().object(clip.id); meta && meta->ok) {
        if (!meta->title.isEmpty()) {
            auto* title = new ThemeLabel(meta->title, ThemeFonts::system(15, QFont::DemiBold), Colors::velmoInk());
            title->setObjectName(QStringLiteral("bubbleLinkTitle"));
            column->addWidget(title);
        }
        if (!meta->summary.isEmpty()) {
            auto* summary = new ThemeLabel(meta->summary, ThemeFonts::system(13), Colors::velmoSecondary());
            summary->setObjectName(QStringLiteral("bubbleLinkSummary"));
            summary->setWordWrap(true);
            // Three lines at most: with a line spacing of 16 the label stops at 48.
            summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 3);
            // Squeezed by the bubble's height, it shows whole lines, never half of one.
            WholeLinesLabel::keep(summary);
            column->addWidget(summary);
        }
    }
    // The label gets no more than the first 2048 characters, which bounds the work of wrapping a
    // huge address. The buttons below use the uncut preview.
    auto* address = new ThemeLabel(clip.preview.left(2048), ThemeFonts::system(13), Colors::velmoAccentText());
    address->setObjectName(QStringLiteral("bubbleLinkAddress"));
    address->setWordWrap(true);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address->setMaximumHeight(address->fontMetrics().lineSpacing() * 4);
    column->addWidget(address);
    column->addSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Empty when the preview does not read as an address; the open button then does nothing and
    // the live page button is not offered.
    const std::optional<QUrl> url = BubbleTexts::itemUrl(clip.preview);
    auto* open = new VelmoButton(
        QStringLiteral("Open in Browser"), QStringLiteral("arrow.up.right"), VelmoButton::Style::Pill);
    connect(open, &VelmoButton::clicked, this, [this, url] {
        if (url && m_services.opener)
            m_services.opener->openUrl(*url);
    });
    open->setFont(ThemeFonts::system(12, QFont::Medium));
    // 150 is the least width: a size hint of 172 in a wider font gives 172.
    open->setFixedSize(std::max(150, open->sizeHint().width()), 30);
    row->addWidget(open);
    // Offered when three things hold: the address was read, a web helper exists, and the helper's
    // policy admits the address.
    if (url && m_services.webHelper && m_services.webHelper->policy().admitsUrl(*url)) {
        auto* live
            = new VelmoButton(QStringLiteral("Show Live Page"), QStringLiteral("safari"), VelmoButton::Style::Pill);
        // The item is captured by value, because the reference passed in need not last until the
        // click.
        connect(live, &VelmoButton::clicked, this, [this, clip] { requestLivePage(clip); });
        live->setObjectName(QStringLiteral("bubbleShowLivePage"));
        live->setFont(ThemeFonts::system(12, QFont::Medium));
        live->setFixedSize(std::max(160, live->sizeHint().width()), 30);
        row->addWidget(live);
    }
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    return body;
}

// A swatch above one row per notation of the colour, each with its own copy button.
QWidget* PreviewBubble::makeColorBody(const Clip& clip)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A preview that cannot be read as a colour falls back to 0, which paints the swatch black.
    const quint32 value = ClipPresentations::hexValue(clip.preview).value_or(0);
    auto* swatch = new QLabel;
    swatch->setObjectName(QStringLiteral("bubbleSwatch"));
    swatch->setMinimumHeight(40);
    swatch->setMaximumHeight(110);
    swatch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The value is padded to six hex digits, as the style sheet needs the leading zeros: 0xff00
    // becomes #00ff00 and not #ff00.
    swatch->setStyleSheet(QStringLiteral("QLabel { background: #%1; border: 1px solid %2; border-radius: 12px; }")
                              .arg(value, 6, 16, QLatin1Char('0'))
                              .arg(previewBodiesCss(ViewAppearance::resolved(m_content, Colors::velmoCardLine()))));
    // The swatch is the one part with a stretch, so it takes the height the fixed rows leave over,
    // between 40 and 110.
    column->addWidget(swatch, 1);
    column->addSpacing(12);
    const QList<BubbleTexts::ColorRow> rows = BubbleTexts::colorRows(clip.preview);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const BubbleTexts::ColorRow& r = rows[i];
        auto* line = new QWidget;
        line->setFixedHeight(32);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(2, 0, 0, 0);
        h->setSpacing(8);
        auto* label = new ThemeLabel(r.label, ThemeFonts::system(12, QFont::Medium), Colors::velmoTertiary());
        label->setFixedWidth(64);
        auto* valueLabel = new ThemeLabel(r.value, ThemeFonts::monospaced(12.5), Colors::velmoInk());
        valueLabel->setObjectName(QStringLiteral("bubbleColorValue"));
        valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* copy = new VelmoButton(QString(), QStringLiteral("doc.on.doc"), VelmoButton::Style::Tool);
        // The text is captured by value: the list of rows ends with this method, long before a
        // click.
        connect(copy, &VelmoButton::clicked, this, [this, text = r.value] { m_services.model.paste().copyText(text); });
        copy->setObjectName(QStringLiteral("bubbleColorCopy"));
        copy->setFixedSize(28, 28);
        copy->setToolTip(QStringLiteral("Copy ") + r.label);
        copy->setAccessibleName(QStringLiteral("Copy ") + r.label + QStringLiteral(" value"));
        h->addWidget(label);
        h->addWidget(valueLabel, 1);
        h->addSpacing(8);
        h->addWidget(copy);
        column->addWidget(line);
        // Rules stand between rows and not after the last: three rows get two rules.
        if (i + 1 < rows.size())
            column->addWidget(new BubbleRule);
    }
    return body;
}

// Shows the file's icon at once and its thumbnail when that is ready, above the name, the folder
// and an open button. The stretches at both ends keep the group in the middle of a tall bubble.
QWidget* PreviewBubble::makeFileBody(const Clip& clip)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addStretch(1);
    const std::optional<QUrl> url = BubbleTexts::fileUrl(clip.preview);
    auto* icon = new BubblePicture(QColor(Qt::transparent));
    icon->setObjectName(QStringLiteral("bubbleFileIcon"));
    // 112 square where the bubble has room; on a short bubble the picture gives way (down to 40) before it
    // would cover the name below it.
    icon->setMinimumSize(40, 40);
    icon->setMaximumSize(112, 112);
    icon->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    icon->setImage(FileThumbnails::icon(url.value_or(QUrl()), 224));
    // With 100 against the 1 of the end stretches, the icon gets the spare height first, up to its
    // maximum; what is left then goes to the two ends.
    column->addWidget(icon, 100, Qt::AlignHCenter);
    auto* name = new ThemeLabel(clip.title, ThemeFonts::system(15, QFont::DemiBold), Colors::velmoInk());
    name->setAlignment(Qt::AlignHCenter);
    // A name too long for the bubble is read whole in its tool tip.
    name->setToolTip(clip.title);
    column->addWidget(name);
    QString folder;
    if (url) {
        folder = url->adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash).toLocalFile();
    }
    auto* place = new ThemeLabel(folder, ThemeFonts::system(11.5), Colors::velmoTertiary());
    place->setAlignment(Qt::AlignHCenter);
    place->setMaximumWidth(400);
    place->setToolTip(folder);
    column->addWidget(place, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    auto* open = new VelmoButton(QStringLiteral("Open"), std::nullopt, VelmoButton::Style::Pill);
    connect(open, &VelmoButton::clicked, this, [this, url] {
        if (url && m_services.opener)
            m_services.opener->openUrl(*url);
    });
    open->setFont(ThemeFonts::system(12, QFont::Medium));
    open->setFixedSize(std::max(90, open->sizeHint().width()), 28);
    column->addWidget(open, 0, Qt::AlignHCenter);
    column->addStretch(1);
    if (url) {
        QPointer<BubblePicture> view(icon);
        // Before there is a panel to ask, a scale of 2 is assumed.
        const qreal scale = m_panel ? m_panel->devicePixelRatioF() : 2.0;
        // No generation check is needed here: each body has its own icon, so a late reply finds
        // either that icon or null. A failed thumbnail leaves the icon in place.
        whenReady(FileThumbnails::thumbnail(*url, 256, scale, std::chrono::milliseconds(5000), m_services.scheduler),
            this, [view](const std::optional<QImage>& image) {
                if (view && image && !image->isNull())
                    view->setImage(*image);
            });
    }
    // Shorter than even the smallest picture and the texts below it: the body scrolls.
    QScrollArea* scroll = previewScrollingBody(body);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// Shows the tiles from the addresses in the preview, and gives the view a function to fetch the
// stored list when it asks for it.
QWidget* PreviewBubble::makeFilesBody(const Clip& clip)
{
    const QList<QUrl> urls = FileGroup::urls(clip.preview);
    const QString id = clip.id;
    // The view is ours (it goes with the bubble's content): it asks only while we live.
    auto all = [this, id, urls]() -> QList<QUrl> {
        // Waits on the calling thread for up to 1500 ms, so the stored list is fetched on request
        // and not while the body is being built.
        const QList<ClipboardPayload> payloads
            = m_services.model.paste().payloadsBlocking({ id }, std::chrono::milliseconds(1500));
        // A timeout, a missing item or one without files falls through to the addresses from the
        // preview.
        if (!payloads.isEmpty() && !payloads.first().fileURLs().isEmpty())
            return payloads.first().fileURLs();
        return urls;
    };
    auto* view = new FileGroupView(urls, FileGroup::count(clip.title, clip.preview), all);
    view->setObjectName(QStringLiteral("bubbleFiles"));
    // On a screen too short (or too narrow) for every tile they scroll; the handle, the count and the hint below
    // them keep their size.
    QScrollArea* scroll = previewScrollingBody(view);
    scroll->setObjectName(QStringLiteral("bubbleFilesScroll"));
    return scroll;
}

// The cached thumbnail fills the black picture until m_video, which gets both the picture and the
// status label, has something to show.
QWidget* PreviewBubble::makeVideoBody(const Clip& clip)
{
    auto* picture = new BubblePicture(QColor(Qt::black));
    picture->setObjectName(QStringLiteral("bubbleVideo"));
    if (m_services.cachedThumbnail)
        if (const std::optional<QImage> thumb = m_services.cachedThumbnail(clip))
            picture->setImage(*thumb);
    // A child of the picture, so it lies over the image and is deleted with it.
    auto* status = new QLabel(picture);
    status->setObjectName(QStringLiteral("bubbleVideoStatus"));
    status->setFont(ThemeFonts::system(12));
    status->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 140); border-radius: 6px; "
                                         "padding: 4px 8px; }"));
    m_video->load(clip, picture, status);
    return picture;
}

} // namespace velmo
