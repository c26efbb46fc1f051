// The shelf's menus wired into the controller: the card's item menu, the tab menus, the confirmation cards
// and the pinboard editor, with the controller answering what the menus ask of the shelf.
#include "shelf/PanelController.h"

#include "app/AppModel.h"
#include "shelf/CardStrip.h"
#include "shelf/ShelfMenuHost.h"
#include "shelf/ShelfMenus.h"
#include "shelf/VelmoPanel.h"
#include "theme/AnchoredPanel.h"
#include "theme/PermissionPanel.h"
#include "theme/VelmoButton.h"

namespace velmo {

// Answers the menus for the controller; what belongs to other areas goes through `menuRequests`.
class PanelController::MenuHost final : public QObject, public ShelfMenuHost {
public:
    explicit MenuHost(PanelController& shelf)
        : QObject(&shelf)
        , m_shelf(shelf)
    {
    }

    void copy(const QList<Clip>& items, bool plain, bool paste) override { m_shelf.copy(items, plain, paste); }
    void showPreview(const Clip& item) override { m_shelf.showPreview(item, std::nullopt); }
    void setPreviewEditing(bool editing) override { request(m_shelf.menuRequests.setPreviewEditing, editing); }
    void open(const Clip& item) override { m_shelf.open(item); }
    void showMoodboard(const QList<Clip>& items) override { request(m_shelf.menuRequests.showMoodboard, items); }
    void showBoardAsMoodboard(const Board& board) override
    {
        request(m_shelf.menuRequests.showBoardAsMoodboard, board);
    }
    void startStack(const QList<Clip>& items) override { request(m_shelf.menuRequests.startStack, items); }
    void confirmDelete(const QList<Clip>& items) override { request(m_shelf.menuRequests.confirmDelete, items); }
    void saveToDisk(const QList<Clip>& items) override { request(m_shelf.menuRequests.saveToDisk, items); }
    void chooseBoard(const Board& board) override { request(m_shelf.menuRequests.chooseBoard, board); }
    void reload() override { m_shelf.reload(false); }
    void hideShelf() override { m_shelf.hide(false); }

    QWidget* contentView() override { return m_shelf.m_window ? m_shelf.m_content : nullptr; }
    std::optional<QRect> cardFrame(const QString& id) override
    {
        const QList<Clip>& clips = m_shelf.m_model.history().clips();
        const auto found = std::find_if(clips.begin(), clips.end(), [&](const Clip& clip) { return clip.id == id; });
        if (found == clips.end() || !m_shelf.m_collection || !m_shelf.m_content)
            return std::nullopt;
        const std::optional<QRectF> frame = m_shelf.m_collection->frameForIndex(int(found - clips.begin()));
        if (!frame)
            return std::nullopt;
        const QRect local = m_shelf.m_collection->mapFromContent(*frame).toRect();
        return QRect(m_shelf.m_collection->mapTo(m_shelf.m_content, local.topLeft()), local.size());
    }
    bool laidOutAtTop() override { return m_shelf.m_layoutEdge == ShelfEdge::top; }
    QWidget* addBoardButton() override { return m_shelf.m_addBoardButton; }

private:
    template <typename Request, typename Value> static void request(const Request& work, const Value& value)
    {
        if (work)
            work(value);
    }

    PanelController& m_shelf;
};

ShelfMenus& PanelController::menus()
{
    if (!m_menus) {
        m_menuHost = new MenuHost(*this);
        m_menus = new ShelfMenus(
            { m_model, *m_menuHost, m_services.scheduler, m_services.shortcuts, m_services.trust, m_services.opener },
            this);
    }
    return *m_menus;
}

void PanelController::showItemMenu(const Clip& clip, QWidget* anchor)
{
    menus().showItemMenu(clip, m_selectedIDs, anchor);
}

void PanelController::showBoardMenu(const Board& board, QWidget* tab) { menus().showBoardMenu(board, tab); }

void PanelController::showClearMenu(std::optional<ClipKind> kind, bool code, const QString& title, QWidget* tab)
{
    menus().showClearMenu(kind, code, title, tab);
}

void PanelController::showSnippetsMenu(QWidget* tab) { menus().showSnippetsMenu(tab); }

void PanelController::createBoard(const QList<Clip>& pinning, QWidget* anchor) { menus().createBoard(pinning, anchor); }

void PanelController::closeMenus()
{
    if (m_menus)
        m_menus->closeAll();
    if (m_permissionPanel && m_permissionPanel->panel()->isOpen())
        m_permissionPanel->panel()->close();
}

bool PanelController::menuEditorOpen() const { return m_menus && m_menus->editorOpen(); }

} // namespace velmo
