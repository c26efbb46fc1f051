#pragma once

#include "app/prefs/PreferenceValues.h"
#include "model/ShelfEdge.h"

#include <QObject>
#include <QString>

namespace velmo {

class SettingsStore;

// The settings of the shelf: order and first list, card size, edge, the guide, link previews and AI actions.
// Each assignment is announced (with the new value, before it is stored), stored, written at once and then
// reported through `changed`. Lives on the GUI thread.
class ShelfPreferences : public QObject {
    Q_OBJECT
public:
    using SortOrder = PreferenceValues::SortOrder;
    using CardSize = PreferenceValues::CardSize;

    explicit ShelfPreferences(SettingsStore& defaults, QObject* parent = nullptr);

    SortOrder sortOrder() const { return m_sortOrder; }
    QString defaultList() const { return m_defaultList; }
    CardSize cardSize() const { return m_cardSize; }
    ShelfEdge shelfEdge() const { return m_shelfEdge; }
    bool showGuide() const { return m_showGuide; }
    bool linkPreviews() const { return m_linkPreviews; }
    bool aiActions() const { return m_aiActions; }

    void setSortOrder(SortOrder value);
    void setDefaultList(const QString& value);
    void setCardSize(CardSize value);
    void setShelfEdge(ShelfEdge value);
    void setShowGuide(bool value);
    void setLinkPreviews(bool value);
    void setAiActions(bool value);

    // 1.0 for regular cards, 0.82 for compact ones.
    double cardScale() const;

Q_SIGNALS:
    void willChange();
    void sortOrderWillChange(velmo::PreferenceValues::SortOrder value);
    void defaultListWillChange(const QString& value);
    void cardSizeWillChange(velmo::PreferenceValues::CardSize value);
    void shelfEdgeWillChange(velmo::ShelfEdge value);
    void showGuideWillChange(bool value);
    void linkPreviewsWillChange(bool value);
    void aiActionsWillChange(bool value);
    void changed();

private:
    SettingsStore& m_defaults;

    SortOrder m_sortOrder;
    QString m_defaultList;
    CardSize m_cardSize;
    ShelfEdge m_shelfEdge;
    bool m_showGuide;
    bool m_linkPreviews;
    bool m_aiActions;
};

} // namespace velmo
