#pragma once

#include "model/Clip.h"
#include "model/ClipPresentation.h"
#include "model/LinkMeta.h"
#include "platform/Scheduler.h"
#include "preview/BubbleGeometry.h"
#include "preview/BubblePanel.h"
#include "preview/BubblePicture.h"
#include "shelf/ItemPreview.h"
#include "theme/ThemeLabel.h"

#include <QFuture>
#include <QHBoxLayout>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QTextCharFormat>
#include <QTextEdit>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QWidget;

namespace velmo {

class AppModel;
class BubbleEyedropper;
class BubbleShape;
class BubbleVideo;
class ColourKeeper;
class DesktopOpener;
class LivePageView;
class VelmoButton;
class VideoPlayerFactory;
class WebHelperClient;

// The preview bubble: a floating panel beside one card of the shelf that shows the item in full for its kind,
// with a caret pointing at the card. One object serves every preview: showing another item rebuilds only the
// content. It owns the panel, its open, move and close animations (their ends run on the scheduler), the
// header, body and footer of the item shown, in-place text editing and the subtitle's notices. The methods
// live in PreviewBubble*.cpp by area. GUI thread.
class PreviewBubble final : public ItemPreview {
    Q_OBJECT
public:
    struct Services {
        AppModel& model;
        Scheduler& scheduler;
        // Opens links and files and shows files in the file manager; without it those buttons do nothing.
        DesktopOpener* opener = nullptr;
        // The item's thumbnail when the cache holds it now; never loads.
        std::function<std::optional<QImage>(const Clip&)> cachedThumbnail = {};
        // The item's full-size picture, loaded off the GUI thread.
        std::function<QFuture<std::optional<QImage>>(const Clip&)> previewImage = {};
        // The header's AI button for a text or code item, made only where the AI service is available; no
        // button without it.
        std::function<VelmoButton*(PreviewBubble&)> makeAIButton = {};
        // Plays video items in the body; without it a video's body says it is unavailable.
        VideoPlayerFactory* videoPlayers = nullptr;
        // The system beep; QApplication::beep() when unset.
        std::function<void()> beep = {};
        // Runs the live pages of links; without it a link offers no live page.
        WebHelperClient* webHelper = nullptr;
    };

    // The keyboard-hint footer of non-text kinds and its "Copy as" transforms are in BubbleFooterRows.
    static constexpr Scheduler::Duration openFade { 140 };
    static constexpr Scheduler::Duration closeDuration { 160 };
    static constexpr Scheduler::Duration moveDuration { 280 };
    static constexpr Scheduler::Duration noticeDuration { 2000 };
    static constexpr int highlightLimit = 40000;

    explicit PreviewBubble(Services services, QObject* parent = nullptr);
    ~PreviewBubble() override;

    // --- What the shelf calls ------------------------------------------------------------------------------
    bool isVisible() const override;
    bool isClosing() const override { return m_closing; }
    bool isActive() const override;
    std::optional<Clip> clip() const override { return m_clip; }
    void show(const Clip& clip, const QRect& anchor, QWidget* parent) override;
    void follow(const QRect& anchor) override;
    void close(bool animated) override;
    // Text is selected in the bubble's text view while the bubble has the keyboard focus.
    bool textSelected() const override;
    bool isEditing() const override { return m_editing; }
    void takeKeyboard() override;
    bool buttonHasKeyboard() const override;
    QWidget* panelWindow() const override;

    // --- Editing (PreviewBubbleEditing.cpp) ----------------------------------------------------------------
    void setEditing(bool on) override;
    // Escape while editing: with the text unchanged editing ends; with changes the bubble asks first whether to
    // drop them (a second Escape, or "Keep Editing", goes back to the text).
    void stopEditing() override;
    void commitEdit();
    // The question asked before typed changes are dropped, while it shows.
    QWidget* discardQuestion() const { return m_discardQuestion; }
    // The item's text was replaced in the store (an edit or an AI answer): the full text, and the title.
    void tookReplacedText(const QString& text);
    // A code item's text while it is edited: coloured up to the highlight limit, else all of it in one colour.
    void setEditableCode(const QString& text);
    void setProseLayout(bool prose);

    // --- Content (PreviewBubbleContent.cpp) -----------------------------------------------------------------
    void copyCurrent();
    // --- Footer and subtitle (PreviewBubbleFooter.cpp) -----------------------------------------------------
    void setSubtitle(const QString& text, bool accent, bool pulsing);
    void notice(const QString& text);

    // --- Eyedropper over the picture (PreviewBubbleColours.cpp) -------------------------------------------
    bool isPicking() const override;
    void pickAtPointer() override;
    void setPicking(bool on) override;
    void nudgePicker(int x, int y) override;
    BubbleEyedropper& eyedropper() const { return *m_eyedropper; }

    // What tests and the colour tools look at.
    BubblePanel* panel() const { return m_panel; }
    BubbleShape* shape() const { return m_shape; }
    QWidget* content() const { return m_content; }
    CaretSide side() const { return m_side; }
    QTextEdit* textView() const { return m_textView; }
    const QString& fullText() const { return m_fullText; }
    bool fullTextLoaded() const { return m_fullTextLoaded; }
    ClipPresentation presentationKind() const { return m_presentationKind; }
    const QList<QPointer<VelmoButton>>& editButtons() const { return m_editButtons; }
    QList<VelmoButton*> headerButtons() const;
    ThemeLabel* titleLabel() const { return m_titleLabel; }
    ThemeLabel* subtitleLabel() const { return m_subtitleLabel; }
    const QString& subtitleText() const { return m_subtitleText; }
    QWidget* footer() const { return m_footer; }
    QWidget* editKeys() const { return m_editKeys; }
    QWidget* body() const { return m_body; }
    QHBoxLayout* pictureTools() const { return m_pictureTools; }
    BubblePicture* previewImageView() const { return m_previewImageView; }
    BubbleVideo* video() const { return m_video; }
    AppModel& model() const { return m_services.model; }
    // The live page of a link body (PreviewBubbleLivePage.cpp); none for other bodies.
    LivePageView* livePage() const;
    // Whether this link item is shown as its live page: a link the guard admits, with link previews on or
    // the live page asked for.
    bool showsLivePage(const Clip& clip) const;
    // What "Show Live Page" does: the same item built again, with its live page.
    void requestLivePage(const Clip& clip);
    // The frame at the last show or follow, in Qt's global coordinates.
    QRect frame() const;
    quint64 closeGeneration() const { return m_closeGeneration; }
    // Store writes begun by saves of edited text.
    int saveCount() const { return m_saveCount; }

Q_SIGNALS:
    // After a close has finished.
    void closed();
    // The content was built anew for the item shown (the picture's tools learn of another item here).
    void contentRebuilt();
    // The content shown is going (a rebuild for another item or a close begins): work begun for it stops.
    void contentEnding();
    // Editing is asked for, before it begins (at once or once the full text is here).
    void editingWillStart();
    // The item's full text has arrived and is fullText() now (editing that waited for it has begun).
    void fullTextArrived();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The AI text actions drive the text view, subtitle and footer of the item shown.
    friend class BubbleAI;

    // PreviewBubble.cpp
    void open(const QRectF& frame, bool reopening);
    void move(const QRectF& frame);
    void finishClose(quint64 generation, QPointer<QWidget> parent, bool wasActive);
    void placePanel(const QRectF& frame);
    void layoutContent();
    std::optional<QRectF> visibleFrame(QWidget* parent) const;
    qreal measureText(const QString& text, qreal width, qreal stopAt) const;
    void cancelLoads();

    // PreviewBubbleContent.cpp
    void rebuild(const Clip& clip, const QSizeF& size);
    QWidget* makeHeaderButtons(const Clip& clip);
    void toggleSavedButton(VelmoButton* button);

    // PreviewBubbleBodies.cpp
    QWidget* makeBody(const Clip& clip, ClipPresentation kind);
    QWidget* scrollingText(bool code);
    void showText(const QString& text, bool code);
    void showDocument(QTextDocument* document);
    // The full text of an item as loaded, with its prose document when one was made; a document nobody takes
    // is deleted on its thread.
    struct LoadedText {
        std::optional<QString> text;
        std::shared_ptr<QTextDocument*> document;
        QTextDocument* take()
        {
            QTextDocument* doc = document ? *document : nullptr;
            if (document)
                *document = nullptr;
            return doc;
        }
    };
    void loadFullText(const Clip& clip, bool code);
    QWidget* makeImageBody(const Clip& clip);
    QWidget* makeLinkBody(const Clip& clip);
    QWidget* makeLivePageBody(const Clip& clip);
    void stopLivePage();
    QWidget* makeColorBody(const Clip& clip);
    QWidget* makeFileBody(const Clip& clip);
    QWidget* makeFilesBody(const Clip& clip);
    QWidget* makeVideoBody(const Clip& clip);
    void beep();

    // PreviewBubbleColours.cpp
    void makeEyedropper();
    void fillPictureTools(const QSizeF& size);
    void pictureShown(const QString& id, const QImage& image);

    // PreviewBubbleFooter.cpp
    QWidget* makeFooter(ClipPresentation kind);
    void copyTransformed(int transform);

    Services m_services;
    QPointer<BubblePanel> m_panel;
    BubbleShape* m_shape = nullptr;
    QWidget* m_content = nullptr;

    std::optional<Clip> m_clip;
    QPointer<LivePageView> m_livePage;
    std::optional<QString> m_liveRequested; // the item whose live page the user asked for
    bool m_closing = false;
    quint64 m_closeGeneration = 0;
    Scheduler::TaskId m_closeTask = 0;
    QPointer<QWidget> m_lastParent;
    QRectF m_lastAnchor; // bubble coordinates
    QRectF m_frame; // bubble coordinates
    qreal m_primaryBottom = 900;
    CaretSide m_side = CaretSide::bottom;

    // Per item, reset by every rebuild.
    quint64 m_contentGeneration = 0; // bumped by every rebuild and close: late loads of an older one are dropped
    QPointer<QTextEdit> m_textView;
    QString m_fullText;
    bool m_fullTextLoaded = false;
    bool m_editWhenLoaded = false;
    bool m_editing = false;
    ClipPresentation m_presentationKind = ClipPresentation::text;
    QList<QPointer<VelmoButton>> m_editButtons;
    QPointer<ThemeLabel> m_titleLabel;
    QPointer<ThemeLabel> m_subtitleLabel;
    QString m_subtitleText;
    QPointer<QWidget> m_footer;
    // The footer's "Copy as" row, and the keys that save or cancel which take its place while editing.
    QList<QPointer<QWidget>> m_copyAsParts;
    QPointer<QWidget> m_editKeys;
    QPointer<QWidget> m_discardQuestion;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_header;
    QPointer<QLabel> m_glyph;
    QPointer<QWidget> m_hairline;
    QPointer<QWidget> m_pictureRow;
    QPointer<QHBoxLayout> m_pictureTools;
    QPointer<BubblePicture> m_previewImageView;
    Scheduler::TaskId m_noticeTask = 0;
    int m_saveCount = 0;

    // The colours of image items: kept across items for the bubble's life.
    std::unique_ptr<ColourKeeper> m_colourKeeper;
    std::unique_ptr<BubbleEyedropper> m_eyedropper;
    bool m_footerGivesWay = false; // the palette strip took the footer's room
    BubbleVideo* m_video = nullptr;
};

} // namespace velmo
