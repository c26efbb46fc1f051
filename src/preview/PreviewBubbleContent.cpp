// The bubble's content for one item: the header with its glyph, title, subtitle and buttons, the hairline,
// the body and the footer, placed in the content area; Copy and Save for later.
#include "preview/PreviewBubble.h"

#include "app/model/AppModel.h"
#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/model/ItemEdits.h"
#include "app/model/MessageLine.h"
#include "platform/DesktopOpener.h"
#include "platform/PlatformTexts.h"
#include "preview/BubbleEyedropper.h"
#include "preview/BubblePanel.h"
#include "preview/BubbleRule.h"
#include "preview/BubbleShape.h"
#include "preview/BubbleTexts.h"
#include "theme/Colors.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"
#include "theme/ViewAppearance.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace velmo {

namespace {
    // The buttons' actions are bound to `context` and go with it.
    VelmoButton* previewContentIconButton(
        const QString& symbol, const QString& tip, QObject* context, std::function<void()> action)
    {
        // The button has no visible text, so the tip also serves as its accessible name. An empty
        // action leaves the click unconnected, for a caller that needs the finished button in its
        // own handler.
        auto* button = new VelmoButton(QString(), symbol, VelmoButton::Style::Quiet);
        if (action)
            QObject::connect(button, &VelmoButton::clicked, context, std::move(action));
        button->setFixedSize(32, 32);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        return button;
    }

    // Unlike the icon button, it connects the action without a check, so the action must not be
    // empty.
    VelmoButton* previewContentTextButton(
        const QString& title, VelmoButton::Style style, QSize size, QObject* context, std::function<void()> action)
    {
        auto* button = new VelmoButton(title, std::nullopt, style);
        QObject::connect(button, &VelmoButton::clicked, context, std::move(action));
        // The font comes before the size, since the size hint is measured with it. Asked for 76 by
        // 30 with a hint of 90, the button becomes 90 by 30.
        button->setFont(ThemeFonts::system(12, QFont::DemiBold));
        // At least the given size; wider where the desktop's font needs it.
        button->setFixedSize(std::max(size.width(), button->sizeHint().width()), size.height());
        return button;
    }
} // namespace

// Lists the buttons that stand directly in the header, hidden ones such as Cancel included. The
// list is empty before the first rebuild.
QList<VelmoButton*> PreviewBubble::headerButtons() const
{
    QList<VelmoButton*> buttons;
    if (m_header)
        for (VelmoButton* b : m_header->findChildren<VelmoButton*>(Qt::FindDirectChildrenOnly))
            buttons.append(b);
    return buttons;
}

// Takes down one item's content and builds the next. State is reset first, then the old widgets
// go, then the new parts are made in the order they depend on each other, and they are placed
// before they are shown.
void PreviewBubble::rebuild(const Clip& clip, const QSizeF& size)
{
    // Comes first, so that loads for the old item are given up before its widgets and state go.
    cancelLoads();
    m_editing = false;
    m_editWhenLoaded = false;
    // The preview stands in for the full text until loadFullText() brings it and sets the flag
    // below.
    m_fullText = clip.preview;
    m_fullTextLoaded = false;
    m_editButtons.clear();
    // The old widgets live on until the event loop deletes them, so the pointers to them are
    // cleared by hand here.
    m_textView = nullptr;
    m_previewImageView = nullptr;
    m_pictureTools = nullptr;
    stopLivePage();
    m_footerGivesWay = false;
    // The eyedropper lets go of the old picture before it hears of the new item and before that
    // picture is deleted.
    m_eyedropper->detach();
    m_eyedropper->showItem(clip.id);
    // Deletion is put off because a rebuild may be reached from a signal of one of these very
    // widgets. They are hidden at once, or the old content would show beneath the new until then.
    // Deeper children go with their parents.
    for (QWidget* child : m_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    const ClipPresentation kind = BubbleGeometry::presentation(clip);
    // Stored before the header is made, as makeHeaderButtons() reads the kind from the member.
    m_presentationKind = kind;

    auto* glyph = new QLabel(m_content);
    m_glyph = glyph;
    glyph->setObjectName(QStringLiteral("bubbleGlyph"));
    const qreal dpr = m_panel ? m_panel->devicePixelRatioF() : 1.0;
    QImage symbol = SymbolImages::symbolImage(
        ClipPresentations::symbol(kind), 14, ViewAppearance::resolved(m_content, Colors::velmoSecondary()), dpr);
    glyph->setPixmap(QPixmap::fromImage(symbol));
    glyph->setAlignment(Qt::AlignCenter);

    m_titleLabel = new ThemeLabel(
        BubbleTexts::title(clip, kind), ThemeFonts::system(15, QFont::DemiBold), Colors::velmoInk(), m_content);
    m_titleLabel->setObjectName(QStringLiteral("bubbleTitle"));
    // A title cut at the bubble's width is read whole in its tool tip.
    m_titleLabel->setToolTip(m_titleLabel->text());
    m_subtitleText = BubbleTexts::subtitle(clip, kind, QDateTime::currentDateTime());
    // The eyedropper writes its hint over the subtitle and needs this text to put back when it is
    // turned off.
    m_eyedropper->setRestingSubtitle(m_subtitleText);
    m_subtitleLabel = new ThemeLabel(m_subtitleText, ThemeFonts::system(12), Colors::velmoSecondary(), m_content);
    m_subtitleLabel->setObjectName(QStringLiteral("bubbleSubtitle"));

    m_header = makeHeaderButtons(clip);
    m_hairline = new BubbleRule(m_content);
    m_footer = makeFooter(kind);
    m_footer->setParent(m_content);

    m_body = makeBody(clip, kind);
    m_body->setParent(m_content);
    // Replaces the name a body maker gave its outermost widget, so a text view is found as
    // bubbleBody here. Names further inside, such as bubbleFiles in its scroll area, stay.
    m_body->setObjectName(QStringLiteral("bubbleBody"));
    // The text is heard by the item's title when it takes the keyboard.
    if (m_textView)
        m_textView->setAccessibleName(m_titleLabel->text());

    if (kind == ClipPresentation::image) {
        // The picture's tools (palette strip, eyedropper) stand in this row beside the footer; the picture view
        // (previewImageView()) exists by now.
        m_pictureRow = new QWidget(m_content);
        m_pictureRow->setObjectName(QStringLiteral("bubblePictureTools"));
        m_pictureTools = new QHBoxLayout(m_pictureRow);
        m_pictureTools->setContentsMargins(0, 0, 0, 0);
        m_pictureTools->setSpacing(4);
        // The footer must exist by now, as it is measured against the strip. With a content width
        // of 500 the room is 442; a footer of 200 plus 18 would leave 224, under 264, so
        // m_footerGivesWay is set and the strip gets the whole 442.
        fillPictureTools(size);
    } else {
        m_pictureRow = nullptr;
    }

    layoutContent();
    const QList<QWidget*> parts { glyph, m_titleLabel.data(), m_subtitleLabel.data(), m_header.data(),
        m_hairline.data(), m_footer.data(), m_body.data(), m_pictureRow.data() };
    for (QWidget* part : parts)
        if (part)
            part->show();
    // After the loop, which would otherwise show the footer again.
    if (m_footerGivesWay && m_footer)
        m_footer->hide();
    Q_EMIT contentRebuilt();
}

// Collects the buttons that depend on the item in a list first, because they are needed twice: in
// the row before Copy, and in m_editButtons.
QWidget* PreviewBubble::makeHeaderButtons(const Clip& clip)
{
    auto* row = new QWidget(m_content);
    row->setObjectName(QStringLiteral("bubbleButtons"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const ClipPresentation kind = m_presentationKind;
    QList<VelmoButton*> others;

    const bool textual = kind == ClipPresentation::text || kind == ClipPresentation::code;
    // The service may be absent or may return no button; either way the row simply goes without
    // it.
    if (textual && m_services.makeAIButton)
        if (VelmoButton* ai = m_services.makeAIButton(*this))
            others.append(ai);
    if (textual)
        others.append(previewContentIconButton(
            QStringLiteral("pencil"), QStringLiteral("Edit text"), this, [this] { setEditing(true); }));
    if (kind == ClipPresentation::link)
        if (const std::optional<QUrl> url = BubbleTexts::itemUrl(clip.preview))
            others.append(
                previewContentIconButton(QStringLiteral("safari"), QStringLiteral("Open link"), this, [this, url] {
                    if (m_services.opener)
                        m_services.opener->openUrl(*url);
                }));
    // Depends on the preview and not on the kind, so an item shown as a picture or video gets the
    // folder button too if its preview is a file address.
    if (const std::optional<QUrl> file = BubbleTexts::fileUrl(clip.preview))
        others.append(
            previewContentIconButton(QStringLiteral("folder"), PlatformTexts::revealFileTip(), this, [this, file] {
                if (m_services.opener)
                    m_services.opener->reveal(file->toLocalFile());
            }));
    // Made without an action: the handler connected below needs the pointer to the button itself.
    auto* save = previewContentIconButton(clip.saved ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"),
        clip.saved ? QStringLiteral("Remove from Saved") : QStringLiteral("Save for later"), this, {});
    save->setObjectName(QStringLiteral("bubbleSave"));
    // One name whatever the state; whether the item is saved is the button's checked state.
    save->setAccessibleName(QStringLiteral("Save for later"));
    save->setToggle(true);
    save->setSelected(clip.saved);
    connect(save, &VelmoButton::clicked, this, [this, save] { toggleSavedButton(save); });
    others.append(save);

    auto* copy = previewContentTextButton(
        QStringLiteral("Copy"), VelmoButton::Style::Primary, { 76, 30 }, this, [this] { copyCurrent(); });
    copy->setObjectName(QStringLiteral("bubbleCopy"));
    copy->setToolTip(QStringLiteral("Copy (↵)"));
    auto* cancel = previewContentTextButton(
        QStringLiteral("Cancel"), VelmoButton::Style::Pill, { 72, 28 }, this, [this] { setEditing(false); });
    cancel->setObjectName(QStringLiteral("bubbleCancel"));
    auto* commit = previewContentTextButton(
        QStringLiteral("Save Changes"), VelmoButton::Style::Primary, { 112, 28 }, this, [this] { commitEdit(); });
    commit->setObjectName(QStringLiteral("bubbleSaveChanges"));
    commit->setToolTip(QStringLiteral("Save Changes (") + PlatformTexts::commandKeyName() + QStringLiteral("+↵)"));
    commit->setKeyHint(PlatformTexts::commandKeyName() + QStringLiteral("+Return"));
    // Hidden explicitly, so showing the header in rebuild() does not bring these two up.
    cancel->hide();
    commit->hide();

    for (VelmoButton* b : others)
        layout->addWidget(b);
    layout->addWidget(copy);
    layout->addWidget(cancel);
    layout->addWidget(commit);
    // The order is fixed: Cancel and Save Changes at 0 and 1, then the buttons of the resting
    // header, with Copy last.
    m_editButtons = { cancel, commit };
    for (VelmoButton* b : others)
        m_editButtons.append(b);
    m_editButtons.append(copy);
    return row;
}

// Toggles the saved state in the model, then brings the bubble's copy and the button into line
// without a rebuild. The symbols and tips must match those makeHeaderButtons() chooses.
void PreviewBubble::toggleSavedButton(VelmoButton* button)
{
    if (!m_clip)
        return;
    // Gets the item with its old state, so the flip below has to come after it.
    m_services.model.edits().toggleSaved(*m_clip);
    // The bubble's copy of the item follows, so that a second press takes the save back.
    m_clip->saved = !m_clip->saved;
    const bool saved = m_clip->saved;
    button->setSelected(saved);
    button->setSymbol(saved ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"));
    button->setToolTip(saved ? QStringLiteral("Remove from Saved") : QStringLiteral("Save for later"));
    button->update();
}

// Copies the selected part of the text if there is one, and otherwise the whole item, in which
// case the model works from the item and not from what the view shows.
void PreviewBubble::copyCurrent()
{
    if (!m_clip)
        return;
    if (textSelected()) {
        // Going through the fragment gives ordinary line breaks; the cursor's selectedText() would
        // put a paragraph separator character between the lines.
        const QString selected = m_textView->textCursor().selection().toPlainText();
        if (!selected.isEmpty()) {
            m_services.model.paste().copyText(selected);
            return;
        }
    }
    m_services.model.paste().copy({ *m_clip }, false, true);
}

namespace {
    // A "Copy as" row too wide for its room lets its label go, then its last buttons: what shows is whole. Only
    // what was let go here comes back when the room grows (the AI's run hides buttons of its own).
    void fitBubbleFooter(QWidget* footer, int room)
    {
        // Only the parts of the row now: an AI run's footer lets the row's own go.
        QLayout* row = footer->layout();
        if (!row)
            return;
        QWidget* label = nullptr;
        // The search by name goes through the footer's whole subtree, so the layout is asked
        // whether it holds the widget; leftovers of an earlier row are passed over.
        for (QWidget* candidate : footer->findChildren<QWidget*>(QStringLiteral("bubbleCopyAsLabel")))
            if (row->indexOf(candidate) >= 0)
                label = candidate;
        if (!label)
            return;
        // Marks the parts hidden for lack of room, to tell them from parts hidden for another
        // reason.
        const char* const noRoom = "velmoFooterNoRoom";
        QList<QWidget*> parts { label };
        for (QWidget* button : footer->findChildren<QWidget*>(QStringLiteral("bubbleCopyAs")))
            if (row->indexOf(button) >= 0)
                parts.append(button);
        // Begins from the full row each time: what an earlier call hid is shown again, and the
        // loop below then hides as much as the present room demands.
        for (QWidget* part : parts) {
            if (part->property(noRoom).toBool()) {
                part->setProperty(noRoom, false);
                part->show();
            }
        }
        // The layout caches its size hint, so it is invalidated before each measurement; otherwise
        // a part just hidden might still count.
        const auto width = [row] {
            row->invalidate();
            return row->sizeHint().width();
        };
        // The label first, then the buttons from the end.
        for (qsizetype i = 0; i < parts.size() && width() > room; ++i) {
            // With a label and three buttons, i runs through label, third, second, first: parts[4
            // - 1] is the last button, parts[4 - 3] the first.
            QWidget* part = i == 0 ? parts[0] : parts[parts.size() - i];
            // Hidden by someone else, so it is left unmarked and will not be brought back here.
            // isHidden() is used because the footer itself may not be on screen yet, when
            // isVisible() would be false for each part.
            if (part->isHidden())
                continue;
            part->setProperty(noRoom, true);
            part->hide();
        }
    }
} // namespace

// Places the parts by hand, in an order that matters: the header's width limits the title and
// subtitle, the subtitle hangs below the title, and the picture's tools limit the footer. It can
// be called again whenever the room changes, as it makes nothing new.
void PreviewBubble::layoutContent()
{
    if (!m_panel)
        return;
    // The content area leaves the caret strip free; in the window's own coordinates y grows downwards.
    const QRectF area = BubbleGeometry::contentArea(QSizeF(m_panel->size()), m_side);
    // Turns the area's upward y into a distance from the top: in a panel 400 high, an area at y 30
    // with height 350 starts at 400 - 30 - 350 = 20.
    const QRect inQt(
        int(area.x()), int(m_panel->height() - area.y() - area.height()), int(area.width()), int(area.height()));
    if (m_content->geometry() != inQt)
        m_content->setGeometry(inQt);
    const int cw = inQt.width();
    const int ch = inQt.height();
    if (m_glyph)
        m_glyph->setGeometry(20, 15, 16, 16);
    // Without a header the texts may run to the right margin. With a content width of 480 and a
    // header of 200, the buttons start at 264, leaving 203 for the title and 228 for the subtitle.
    int buttonsLeft = cw - 16;
    if (m_header) {
        const QSize hint = m_header->sizeHint();
        buttonsLeft = cw - 16 - hint.width();
        // Centred on y 30, the middle of the 60 above the hairline.
        m_header->setGeometry(buttonsLeft, 30 - hint.height() / 2, hint.width(), hint.height());
    }
    if (m_titleLabel) {
        const int h = m_titleLabel->sizeHint().height();
        // Centred on y 23, the middle of the glyph, which runs from 15 to 31. A narrow bubble
        // gives a width of 0, never a negative one.
        m_titleLabel->setGeometry(45, 23 - h / 2, std::max(0, buttonsLeft - 16 - 45), h);
        if (m_subtitleLabel) {
            const int sh = m_subtitleLabel->sizeHint().height();
            // QRect::bottom() is one less than top plus height, hence the 1 before the gap of 4: a
            // title at 14 with height 18 has its bottom at 31, and the subtitle starts at 36.
            m_subtitleLabel->setGeometry(
                20, m_titleLabel->geometry().bottom() + 1 + 4, std::max(0, buttonsLeft - 16 - 20), sh);
        }
    }
    if (m_hairline)
        m_hairline->setGeometry(0, 60, cw, 1);
    // The footer is 26 high and 12 above the lower edge; at a height of 400 it starts at 362, and
    // the body runs from 75 to 350.
    const int footerTop = ch - 12 - 26;
    int footerRight = cw - 18;
    if (m_pictureRow) {
        const QSize hint = m_pictureRow->sizeHint();
        const int w = std::min(hint.width(), cw - 24);
        // Set against the right edge and centred on the footer's middle, 13 below its top.
        m_pictureRow->setGeometry(cw - 12 - w, footerTop + 13 - hint.height() / 2, w, hint.height());
        // The footer ends 12 before the tools: with a width of 480 and tools of 150, these start
        // at 318 and the footer may reach 306.
        if (w > 0)
            footerRight = std::min(footerRight, cw - 12 - w - 12);
    }
    if (m_footer) {
        const int room = std::max(0, footerRight - 18);
        // Has to run before the size hint is read, because it may hide parts of the row and so
        // change that hint.
        fitBubbleFooter(m_footer, room);
        m_footer->setGeometry(18, footerTop, std::min(m_footer->sizeHint().width(), room), 26);
    }
    // On a very short panel the height stops at 0 instead of going negative.
    if (m_body)
        m_body->setGeometry(16, 75, std::max(0, cw - 32), std::max(0, footerTop - 12 - 75));
}

} // namespace velmo
