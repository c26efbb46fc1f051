#pragma once

#include "model/Clip.h"
#include "model/ShelfEdge.h"
#include "platform/FrontApplication.h"
#include "shelf/selection/ShelfSelection.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace velmo {

// What every part of the shelf works on: the list the card strip shows (and the scope it was rendered for),
// the selection with its keyboard focus and range anchor, the edge of the last layout, whether cards are being
// dragged and where a paste goes. The parts change it
// here and listen for the selection to be shown. GUI thread.
class ShelfState final : public QObject {
    Q_OBJECT
public:
    explicit ShelfState(QObject* parent = nullptr);
    ~ShelfState() override;

    // --- The rendered list ------------------------------------------------------------------------------
    const QList<Clip>& renderedClips() const { return m_rendered; }
    const QString& renderedScope() const { return m_scope; }
    void setRendered(const QList<Clip>& clips) { m_rendered = clips; }
    void setRendered(const QList<Clip>& clips, const QString& scope);

    // --- Selection --------------------------------------------------------------------------------------
    const ShelfSelection& selection() const { return m_selection; }
    const QSet<QString>& selectedIDs() const { return m_selection.selectedIds; }
    const QString& focusID() const { return m_selection.focusId; }
    const QString& anchorID() const { return m_selection.anchorId; }
    // Replaces the selection without showing it (whoever changes it shows it when its work is done).
    void setSelection(const ShelfSelection& selection) { m_selection = selection; }
    // Replaces the selection and shows it.
    void select(const ShelfSelection& selection, bool scrollTo);
    // Shows the selection as it stands: the cards, the selection bar and the preview follow it; with
    // `scrollTo` the focus card scrolls into view.
    void showSelection(bool scrollTo);

    // --- Layout -----------------------------------------------------------------------------------------
    // The edge of the last layout; none before the first.
    std::optional<ShelfEdge> layoutEdge() const { return m_layoutEdge; }
    void setLayoutEdge(ShelfEdge edge) { m_layoutEdge = edge; }

    // --- Drag and paste ---------------------------------------------------------------------------------
    // Cards of the shelf are being dragged (the selection bar steps aside); the start and the end of a drag
    // are told through draggingCardsChanged.
    bool draggingCards() const { return m_draggingCards; }
    void setDraggingCards(bool dragging)
    {
        m_draggingCards = dragging;
        Q_EMIT draggingCardsChanged(dragging);
    }
    // Where a paste goes: the application in front before the shelf opened, or the one a drop chose.
    const std::optional<RunningApplication>& pasteTarget() const { return m_pasteTarget; }
    void setPasteTarget(const std::optional<RunningApplication>& app) { m_pasteTarget = app; }

    // --- Opening and closing --------------------------------------------------------------------------
    // The window had the keyboard focus since the shelf last opened.
    bool activeSinceShow() const { return m_activeSinceShow; }
    void setActiveSinceShow(bool active) { m_activeSinceShow = active; }
    // The shelf was shown again while Qt still held its focus from before the last hide: Qt's news that this
    // focus was lost may still come, after the shelf counts as active.
    bool focusLeftOver() const { return m_focusLeftOver; }
    void setFocusLeftOver(bool leftOver) { m_focusLeftOver = leftOver; }
    // The shelf closes: what lives only while it is open (plate, badges, preview, popovers, editors) shuts.
    void close() { Q_EMIT closing(); }

Q_SIGNALS:
    // The selection is to be shown as it stands now.
    void selectionChanged(bool scrollTo);
    // The shelf closes (see close()).
    void closing();
    // A drag of cards started (true) or ended (false).
    void draggingCardsChanged(bool dragging);

private:
    QList<Clip> m_rendered;
    QString m_scope;
    ShelfSelection m_selection;
    std::optional<ShelfEdge> m_layoutEdge;
    bool m_draggingCards = false;
    std::optional<RunningApplication> m_pasteTarget;
    bool m_activeSinceShow = false;
    bool m_focusLeftOver = false;
};

} // namespace velmo
