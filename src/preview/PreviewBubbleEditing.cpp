// Editing a text or code item in place: the text view becomes editable and takes the keyboard focus, and a
// save writes the new text into the history as the item's new content.
#include "preview/PreviewBubble.h"

#include "app/model/AppModel.h"
#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/model/ItemEdits.h"
#include "app/model/MessageLine.h"
#include "model/TextScan.h"
#include "platform/FutureReply.h"
#include "preview/BubblePanel.h"
#include "preview/BubbleTexts.h"
#include "preview/PreviewText.h"
#include "theme/Colors.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"
#include "theme/ViewAppearance.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

namespace velmo {

void PreviewBubble::setEditing(bool on)
{
    if (!m_textView || on == m_editing)
        return;
    if (on)
        Q_EMIT editingWillStart();
    const bool textual = m_presentationKind == ClipPresentation::text || m_presentationKind == ClipPresentation::code;
    if (on && !m_fullTextLoaded && textual) {
        // Editing begins once the full text is here, never on the shortened preview.
        m_editWhenLoaded = true;
        return;
    }
    m_editing = on;
    const bool code = m_clip && m_clip->kind == ClipKind::text && m_clip->isCode;
    if (on) {
        if (code)
            setEditableCode(m_fullText);
        else
            showText(m_fullText, false);
        m_textView->setReadOnly(false);
        m_textView->setTextInteractionFlags(Qt::TextEditorInteraction);
        if (m_panel) {
            m_panel->activateWindow();
            m_panel->raise();
        }
        m_textView->setFocus(Qt::OtherFocusReason);
        m_textView->moveCursor(QTextCursor::End);
    } else {
        m_textView->setReadOnly(true);
        m_textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        showText(m_fullText, code);
    }
    for (qsizetype i = 0; i < m_editButtons.size(); ++i)
        if (VelmoButton* b = m_editButtons[i])
            b->setVisible(i < 2 ? on : !on);
    // The footer names the keys that save and cancel in place of the copies of the stored text.
    // Parts the footer had no room for stay hidden after the edit.
    for (const QPointer<QWidget>& part : m_copyAsParts)
        if (part)
            part->setVisible(!on && !part->property("velmoFooterNoRoom").toBool());
    if (m_editKeys)
        m_editKeys->setVisible(on);
    if (!on && m_discardQuestion)
        m_discardQuestion->deleteLater();
    if (m_header)
        m_header->adjustSize();
    layoutContent();
    setProseLayout(m_presentationKind != ClipPresentation::code); // the blue border while editing
}

void PreviewBubble::stopEditing()
{
    if (!m_editing || !m_textView) {
        setEditing(false);
        return;
    }
    if (m_textView->toPlainText() == m_fullText) {
        setEditing(false);
        return;
    }
    if (m_discardQuestion) {
        m_discardQuestion->raise();
        m_discardQuestion->activateWindow();
        return;
    }
    // Typed text is never dropped by one key: the bubble asks, and keeping the edit is what Return and Escape do.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Discard your changes?"),
        QStringLiteral("Discard your changes?"), QMessageBox::NoButton, m_panel);
    box->setInformativeText(QStringLiteral("The text you typed will be lost."));
    QPushButton* discard = box->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    QPushButton* keep = box->addButton(QStringLiteral("Keep Editing"), QMessageBox::RejectRole);
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    m_discardQuestion = box;
    connect(box, &QMessageBox::finished, this, [this, box, discard] {
        const bool dropping = box->clickedButton() == discard;
        if (!m_editing || !m_textView)
            return;
        if (dropping) {
            setEditing(false);
            return;
        }
        if (m_panel)
            m_panel->activateWindow();
        m_textView->setFocus(Qt::OtherFocusReason);
    });
    box->open();
}

void PreviewBubble::commitEdit()
{
    if (!m_clip || !m_textView)
        return;
    const QString text = m_textView->toPlainText();
    if (text.trimmed().isEmpty() || text == m_fullText) {
        setEditing(false);
        return;
    }
    ++m_saveCount;
    // The save belongs to this item: when it ends, only a bubble that still shows the item takes it.
    const QString id = m_clip->id;
    whenReady(m_services.model.edits().replaceText(*m_clip, text), this, [this, id, text](bool stored) {
        if (!stored || !m_clip || m_clip->id != id)
            return;
        tookReplacedText(text);
        if (m_editing)
            setEditing(false);
        else
            showText(text, m_presentationKind == ClipPresentation::code);
    });
}

void PreviewBubble::tookReplacedText(const QString& text)
{
    m_fullText = text;
    m_fullTextLoaded = true;
    // The history names the item anew from its new text; the header follows at once.
    if (!m_clip)
        return;
    m_clip->title = TextScan::replacedTextTitle(text);
    if (m_titleLabel)
        m_titleLabel->setText(BubbleTexts::title(*m_clip, m_presentationKind));
}

void PreviewBubble::setEditableCode(const QString& text)
{
    if (!m_textView)
        return;
    if (text.size() <= highlightLimit)
        showText(text, true);
    else
        showDocument(PreviewText::uniformCodeDocument(text));
}

void PreviewBubble::setProseLayout(bool prose)
{
    if (!m_textView)
        return;
    const bool code = !prose && m_presentationKind == ClipPresentation::code;
    QString css;
    if (code) {
        const QColor background = ViewAppearance::resolved(m_content, Colors::velmoCodeBackground());
        css = QStringLiteral("QTextEdit { background: %1; border-radius: 10px; border: none; }")
                  .arg(background.name(QColor::HexArgb));
        m_textView->setLineWrapMode(QTextEdit::NoWrap);
        m_textView->document()->setDocumentMargin(14);
    } else {
        css = QStringLiteral("QTextEdit { background: transparent; border: none; }");
        m_textView->setLineWrapMode(QTextEdit::WidgetWidth);
        m_textView->document()->setDocumentMargin(4);
        m_textView->horizontalScrollBar()->setValue(0);
    }
    // A slim scroller that shows only when the text is longer than the view.
    css += QStringLiteral("QScrollBar:vertical { width: 8px; background: transparent; margin: 2px; }"
                          "QScrollBar:horizontal { height: 8px; background: transparent; margin: 2px; }"
                          "QScrollBar::handle { background: rgba(128, 128, 128, 110); border-radius: 2px; "
                          "min-height: 24px; min-width: 24px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
    if (m_editing) {
        QColor border = Colors::velmoBlue();
        border.setAlphaF(0.5f);
        css += QStringLiteral("QTextEdit { border: 1px solid %1; border-radius: 10px; }")
                   .arg(border.name(QColor::HexArgb));
    }
    m_textView->setStyleSheet(css);
}

} // namespace velmo
