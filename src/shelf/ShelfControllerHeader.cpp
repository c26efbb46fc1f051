// The header wired to the parts of the shelf: its buttons, its tabs' menus and its status line lead to the
// commands, the selection bar follows its placing, and its backdrop follows the cards' scroll.
#include "shelf/ShelfController.h"

#include "app/model/AppModel.h"
#include "app/model/MessageLine.h"
#include "platform/WindowStates.h"
#include "shelf/ShelfCommands.h"
#include "shelf/ShelfEyedropper.h"
#include "shelf/ShelfPreviewArea.h"
#include "shelf/header/ShelfHeader.h"
#include "shelf/header/ShelfTabs.h"
#include "shelf/header/ShelfToolbar.h"
#include "shelf/menus/ShelfMenus.h"
#include "shelf/selection/SelectionBar.h"
#include "shelf/selection/ShelfSelectionArea.h"
#include "shelf/strip/ShelfScrollView.h"
#include "shelf/window/ShelfWindow.h"
#include "theme/ThemeLabel.h"

#include <QMouseEvent>

namespace velmo {

namespace {
    // Tells when the status line is clicked: a message that names a place in the settings leads there.
    class ShelfStatusClickFilter final : public QObject {
    public:
        ShelfStatusClickFilter(QObject* parent, std::function<void()> clicked)
            : QObject(parent)
            , m_clicked(std::move(clicked))
        {
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonRelease
                && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                m_clicked();
            return QObject::eventFilter(watched, event);
        }

    private:
        std::function<void()> m_clicked;
    };
} // namespace

void ShelfController::buildHeader()
{
    ShelfHeader& header = *m_header;
    ShelfTabs& tabs = header.tabs();
    ShelfCommands& commands = *m_commands;

    header.status()->installEventFilter(new ShelfStatusClickFilter(header.status(), [this] {
        if (!m_model.line().message().isEmpty())
            Q_EMIT messageActivated(m_model.line().message());
    }));
    connect(m_scroll, &ShelfScrollView::scrolled, &header, [&header](qreal offset) { header.setScrollOffset(offset); });
    connect(&header.toolbar(), &ShelfToolbar::hideRequested, this, [this] { hide(true); });
    connect(&header.toolbar(), &ShelfToolbar::moreRequested, this, [this](QWidget* anchor, bool byKey) {
        if (anchor)
            Q_EMIT appMenuRequested(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()), byKey);
    });
    // The eyedropper: a full-screen colour pick. The bubble closes first; the picker takes our windows off the
    // screens while it reads them, so the shelf takes its window states and the focus back after.
    auto* eyedropper = new ShelfEyedropper(m_model.paste(), m_model.capture(), m_model.line(), m_services.screenPicker,
        header.toolbar().eyedropperButton(), this);
    connect(eyedropper, &ShelfEyedropper::pickStarting, this, [this] { m_preview->close(false); });
    connect(eyedropper, &ShelfEyedropper::reloadRequested, this, [this] { reload(false); });
    connect(eyedropper, &ShelfEyedropper::pickEnded, this, [this] {
        if (!m_window || !m_window->isVisible())
            return;
        using State = WindowStates::State;
        m_services.windowStates.apply(
            quintptr(m_window->winId()), { State::above, State::sticky, State::skipTaskbar, State::skipPager });
        m_window->raise();
        m_window->activateWindow();
    });
    connect(&header.toolbar(), &ShelfToolbar::eyedropperRequested, eyedropper, &ShelfEyedropper::pick);
    // The tabs' menus and the new-pinboard button open the menus and the editor.
    connect(&tabs, &ShelfTabs::boardMenuRequested, &commands,
        [&commands](const Board& board, QWidget* anchor) { commands.menus().showBoardMenu(board, anchor); });
    connect(&tabs, &ShelfTabs::clearMenuRequested, &commands,
        [&commands](std::optional<ClipKind> kind, bool code, const QString& title, QWidget* anchor) {
            commands.menus().showClearMenu(kind, code, title, anchor);
        });
    connect(&tabs, &ShelfTabs::snippetsMenuRequested, &commands,
        [&commands](QWidget* anchor) { commands.menus().showSnippetsMenu(anchor); });
    connect(&header, &ShelfHeader::newBoardRequested, &commands,
        [&commands] { commands.menus().createBoard({}, nullptr); });
    connect(&header, &ShelfHeader::permissionRequested, &commands, [&commands](QWidget* anchor) {
        if (anchor)
            commands.showPermissions(anchor);
    });
    connect(&header, &ShelfHeader::placed, m_selection, &ShelfSelectionArea::placeBar);
    if (tabs.boardsChanged())
        tabs.rebuild();
}

} // namespace velmo
