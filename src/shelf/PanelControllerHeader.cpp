// The header area of the shelf controller: builds the header on the window's content and hands the
// controller's tab, hint and filter steps to it.
#include "shelf/PanelController.h"

#include "app/AppModel.h"
#include "shelf/KeyGuide.h"
#include "shelf/ShelfFilters.h"
#include "shelf/ShelfHeader.h"
#include "shelf/ShelfScrollView.h"
#include "shelf/ShelfTabs.h"
#include "theme/PermissionPanel.h"
#include "theme/SearchBox.h"
#include "theme/TabStrip.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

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

void PanelController::buildHeader()
{
    QPointer<PanelController> self(this);
    m_headerBar
        = new ShelfHeader(ShelfHeader::Services { m_model, m_model.prefs(), m_services.shortcuts, m_services.trust,
                              nullptr, [self] { return self ? self->now() : QDateTime::currentDateTime(); } },
            m_content);
    ShelfHeader& header = *m_headerBar;
    ShelfTabs& tabs = header.tabs();

    // The controller's handles on the header's controls, which the reload and the other areas use.
    m_logo = header.logo();
    m_status = header.status();
    m_status->installEventFilter(new ShelfStatusClickFilter(m_status, [this] {
        if (!m_model.line().message().isEmpty())
            Q_EMIT messageActivated(m_model.line().message());
    }));
    m_searchBox = header.searchBox();
    m_tabs = tabs.strip();
    m_allButton = tabs.allButton();
    m_typeButtons = tabs.typeButtons();
    m_snippetsButton = tabs.snippetsButton();
    m_addBoardButton = header.addBoardButton();
    m_savedButton = header.savedButton();
    m_eyedropperButton = header.eyedropperButton();
    m_permissionButton = header.permissionButton();
    m_hints = header.guide();
    m_header = m_content;

    header.scrollOffset = [self]() -> qreal { return self && self->m_scroll ? self->m_scroll->offset() : 0; };
    header.onHide = [self] {
        if (self)
            self->hide(true);
    };
    header.onMore = [self](QWidget* anchor) {
        if (self && anchor)
            Q_EMIT self->appMenuRequested(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()));
    };
    // The tabs' menus and the new-pinboard button open the menus and the editor.
    tabs.onBoardMenu = [self](const Board& board, QWidget* anchor) {
        if (self)
            self->showBoardMenu(board, anchor);
    };
    tabs.onClearMenu = [self](std::optional<ClipKind> kind, bool code, const QString& title, QWidget* anchor) {
        if (self)
            self->showClearMenu(kind, code, title, anchor);
    };
    tabs.onSnippetsMenu = [self](QWidget* anchor) {
        if (self)
            self->showSnippetsMenu(anchor);
    };
    header.onPlaced = [self] {
        if (self)
            self->placeSelectionBar();
    };
    header.onNewBoard = [self] {
        if (self)
            self->createBoard({}, nullptr);
    };
    header.onPermission = [self](QWidget* anchor) {
        if (self && anchor)
            self->showPermissions(anchor);
    };
    // A pinboard made without items is chosen at once: the reload that follows shows its tab, selected.
    menuRequests.chooseBoard = [self](const Board& board) {
        if (self)
            self->m_headerBar->tabs().chooseBoard(board);
    };
    rebuildTabs();
}

void PanelController::showPermissions(QWidget* anchor)
{
    if (!m_services.trust)
        return;
    if (!m_permissionPanel)
        m_permissionPanel = new PermissionPanel(*m_services.trust, this);
    QList<PermissionSummary::Entry> entries;
    for (const MissingPermission& missing : m_model.missingPermissions()) {
        const auto kind = missing.kind == MissingPermission::Kind::clipboard ? VelmoPermission::Kind::clipboard
                                                                             : VelmoPermission::Kind::accessibility;
        entries.append({ VelmoPermission(kind), missing.features });
    }
    m_permissionPanel->show(entries, anchor);
}

void PanelController::headerScrolled()
{
    if (m_headerBar)
        m_headerBar->updateHeaderBackdrop(true);
}

void PanelController::rebuildTabs()
{
    ShelfTabs& tabs = m_headerBar->tabs();
    if (tabs.boardsChanged())
        tabs.rebuild();
    m_renderedBoards = tabs.renderedBoards();
    m_boardButtons.clear();
    for (const Board& board : m_renderedBoards)
        if (VelmoButton* tab = tabs.boardButton(board.id))
            m_boardButtons.insert(board.id, tab);
}

void PanelController::updateTabs() { m_headerBar->tabs().update(); }

void PanelController::rebuildHints()
{
    m_headerBar->rebuildHints();
    m_hintsSignature = m_headerBar->guide()->hintsSignature();
}

std::optional<QString> PanelController::filterDescription() const
{
    return m_headerBar->filters().description(m_renderedClips);
}

} // namespace velmo
