#include "app/ShelfPreferences.h"

#include "platform/SettingsStore.h"

namespace velmo {

namespace {
    const QString kShelfPrefsSortOrder = QStringLiteral("sortOrder");
    const QString kShelfPrefsDefaultList = QStringLiteral("defaultList");
    const QString kShelfPrefsCardSize = QStringLiteral("cardSize");
    const QString kShelfPrefsShelfEdge = QStringLiteral("shelfEdge");
    const QString kShelfPrefsShowGuide = QStringLiteral("showGuide");
    const QString kShelfPrefsLinkPreviews = QStringLiteral("linkPreviews");
    const QString kShelfPrefsAiActions = QStringLiteral("aiActions");
} // namespace

ShelfPreferences::ShelfPreferences(SettingsStore& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    const auto string = [&](const QString& key) { return defaults.stringValue(key).value_or(QString()); };
    m_sortOrder = PreferenceValues::sortOrderFromRawValue(string(kShelfPrefsSortOrder)).value_or(SortOrder::lastUsed);
    m_defaultList = defaults.stringValue(kShelfPrefsDefaultList).value_or(QStringLiteral("history"));
    m_cardSize = PreferenceValues::cardSizeFromRawValue(string(kShelfPrefsCardSize)).value_or(CardSize::regular);
    m_shelfEdge = ShelfEdges::fromRawValue(string(kShelfPrefsShelfEdge)).value_or(ShelfEdge::bottom);
    m_showGuide = defaults.boolValue(kShelfPrefsShowGuide).value_or(false);
    m_linkPreviews = defaults.boolValue(kShelfPrefsLinkPreviews).value_or(false);
    m_aiActions = defaults.boolValue(kShelfPrefsAiActions).value_or(true);
}

// Announce (the object, then the setting with its new value), store, write the key, report.
#define VELMO_SHELF_ASSIGN(field, signal, key, stored)                                                                 \
    do {                                                                                                               \
        Q_EMIT willChange();                                                                                           \
        Q_EMIT signal(value);                                                                                          \
        field = value;                                                                                                 \
        m_defaults.setValue(key, stored);                                                                              \
        Q_EMIT changed();                                                                                              \
    } while (false)

void ShelfPreferences::setSortOrder(SortOrder value)
{
    VELMO_SHELF_ASSIGN(m_sortOrder, sortOrderWillChange, kShelfPrefsSortOrder, PreferenceValues::rawValue(value));
}
void ShelfPreferences::setDefaultList(const QString& value)
{
    VELMO_SHELF_ASSIGN(m_defaultList, defaultListWillChange, kShelfPrefsDefaultList, value);
}
void ShelfPreferences::setCardSize(CardSize value)
{
    VELMO_SHELF_ASSIGN(m_cardSize, cardSizeWillChange, kShelfPrefsCardSize, PreferenceValues::rawValue(value));
}
void ShelfPreferences::setShelfEdge(ShelfEdge value)
{
    VELMO_SHELF_ASSIGN(m_shelfEdge, shelfEdgeWillChange, kShelfPrefsShelfEdge, ShelfEdges::rawValue(value));
}
void ShelfPreferences::setShowGuide(bool value)
{
    VELMO_SHELF_ASSIGN(m_showGuide, showGuideWillChange, kShelfPrefsShowGuide, value);
}
void ShelfPreferences::setLinkPreviews(bool value)
{
    VELMO_SHELF_ASSIGN(m_linkPreviews, linkPreviewsWillChange, kShelfPrefsLinkPreviews, value);
}
void ShelfPreferences::setAiActions(bool value)
{
    VELMO_SHELF_ASSIGN(m_aiActions, aiActionsWillChange, kShelfPrefsAiActions, value);
}

#undef VELMO_SHELF_ASSIGN

double ShelfPreferences::cardScale() const { return m_cardSize == CardSize::compact ? 0.82 : 1.0; }

} // namespace velmo
