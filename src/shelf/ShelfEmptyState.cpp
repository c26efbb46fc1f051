/*
 * Fills the place of the cards while the history list is empty. The views are children of the
 * content widget and are positioned by hand. update() reads the list and the capture switch afresh
 * and sets visibility and texts, while place() computes the geometry from the area and the texts'
 * heights, so new texts affect positions only at the next place(). takeKeyboard() relies on the
 * button visibility that update() left.
 */
#include "shelf/ShelfEmptyState.h"

#include "app/model/CaptureSwitch.h"
#include "app/model/HistoryList.h"
#include "shelf/ShelfReload.h"
#include "theme/Colors.h"
#include "theme/MascotView.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <algorithm>

namespace velmo {

ShelfEmptyState::ShelfEmptyState(
    HistoryList& history, CaptureSwitch& captureSwitch, bool demo, QWidget& content, QObject* parent)
    : QObject(parent)
    , m_history(history)
    , m_captureSwitch(captureSwitch)
    , m_demo(demo)
    , m_mascot(new MascotView(&content))
    , m_title(new ThemeLabel(QString(), ThemeFonts::system(15, QFont::DemiBold), Colors::velmoInk(), &content))
    , m_detail(new ThemeLabel(QString(), ThemeFonts::system(12), Colors::velmoSecondary(), &content))
{
    // Wrapping makes the detail's height depend on its width, which place() asks for through
    // heightForWidth().
    m_detail->setWordWrap(true);
    m_title->setAlignment(Qt::AlignCenter);
    m_detail->setAlignment(Qt::AlignCenter);
    m_enableButton = new VelmoButton(
        QStringLiteral("Start Clipboard History"), std::nullopt, VelmoButton::Style::Primary, &content);
    connect(m_enableButton, &VelmoButton::clicked, this, [this] { m_captureSwitch.enable(); });
}

ShelfEmptyState::~ShelfEmptyState() = default;

void ShelfEmptyState::update(bool filterActive, const QString& saveKey)
{
    const ClipQuery& query = m_history.query();
    const bool empty = m_history.clips().isEmpty();
    m_mascot->setVisible(empty);
    m_title->setVisible(empty);
    m_detail->setVisible(empty);
    // The button has its own rule: besides emptiness, the query, the capture state and the demo
    // flag count.
    m_enableButton->setVisible(ShelfReload::showsEnableButton(query, empty, m_captureSwitch.capturing(), m_demo));
    const auto texts
        = ShelfReload::emptyTexts(query, m_history.boards(), m_captureSwitch.capturing(), filterActive, saveKey);
    // Unchanged text is not set again, which spares the label needless work at each update.
    if (m_title->text() != texts.title)
        m_title->setText(texts.title);
    if (m_detail->text() != texts.detail)
        m_detail->setText(texts.detail);
}

bool ShelfEmptyState::takeKeyboard()
{
    // isVisibleTo() also catches a hidden parent below the window, yet does not require the window
    // itself to be on screen.
    if (m_enableButton->isHidden() || !m_enableButton->isVisibleTo(m_enableButton->window()))
        return false;
    m_enableButton->setFocus(Qt::OtherFocusReason);
    return true;
}

void ShelfEmptyState::place(const QRect& area)
{
    // Centred: the mascot's centre 36 points above the middle of the card area, the title 16 below it, the
    // detail 6 below the title, the button 18 below the detail.
    const int centreX = area.width() / 2;
    // For an area of 800 by 300 at the origin, center().y() is 149 and centreY 113: the mascot
    // covers 96 to 129 and the title starts at 146.
    const int centreY = area.center().y() - 36;
    m_mascot->setGeometry(centreX - 18, centreY - 17, 36, 34);
    // Leaves 16 on each side, up to 420: a width of 800 gives 420, 300 gives 268, and 20 gives 0
    // instead of a negative width.
    const int textWidth = std::max(0, std::min(area.width() - 32, 420));
    const int titleHeight = m_title->sizeHint().height();
    m_title->setGeometry(centreX - textWidth / 2, centreY + 17 + 16, textWidth, titleHeight);
    // bottom() is the last row inside the rectangle, hence the 1 before the gap of 6.
    const int detailTop = m_title->geometry().bottom() + 1 + 6;
    const int detailHeight = std::max(m_detail->heightForWidth(textWidth), m_detail->sizeHint().height());
    m_detail->setGeometry(centreX - textWidth / 2, detailTop, textWidth, detailHeight);
    // At least 196 wide, wider when its title needs it (fonts differ from desktop to desktop).
    const int buttonWidth = std::max(196, m_enableButton->sizeHint().width());
    m_enableButton->setGeometry(centreX - buttonWidth / 2, m_detail->geometry().bottom() + 1 + 18, buttonWidth, 32);
}

} // namespace velmo
