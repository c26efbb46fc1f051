#pragma once

#include "model/ShelfEdge.h"
#include "rules/CaptureRules.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace velmo {

class SettingsStore;
class SoundPlayer;

// The user's settings: read from the settings store at creation, each assignment announced to
// subscribers (with the new value, before it is stored), stored, written at once and then reported
// through `changed`. Lives on the GUI thread; the shell owns the one instance.
class Preferences : public QObject {
    Q_OBJECT
public:
    enum class SortOrder { lastUsed, firstCopied };
    enum class CardSize { regular, compact };
    enum class ToastPlacement { automatic, notch, top };

    static constexpr std::array<SortOrder, 2> allSortOrders { SortOrder::lastUsed, SortOrder::firstCopied };
    static constexpr std::array<CardSize, 2> allCardSizes { CardSize::regular, CardSize::compact };
    static constexpr std::array<ToastPlacement, 3> allToastPlacements { ToastPlacement::automatic,
        ToastPlacement::notch, ToastPlacement::top };

    // The settings key of the text-shortcuts switch.
    static QString snippetsKey();

    static QString rawValue(SortOrder value);
    static QString rawValue(CardSize value);
    static QString rawValue(ToastPlacement value);
    static std::optional<SortOrder> sortOrderFromRawValue(const QString& raw);
    static std::optional<CardSize> cardSizeFromRawValue(const QString& raw);
    static std::optional<ToastPlacement> toastPlacementFromRawValue(const QString& raw);

    Preferences(SettingsStore& defaults, SoundPlayer& sounds, QObject* parent = nullptr);

    bool showMenuBarIcon() const { return m_showMenuBarIcon; }
    bool showInDock() const { return m_showInDock; }
    bool copyToast() const { return m_copyToast; }
    ToastPlacement toastPlacement() const { return m_toastPlacement; }
    bool captureSound() const { return m_captureSound; }
    QString soundName() const { return m_soundName; }
    double soundVolume() const { return m_soundVolume; }
    bool storeSensitive() const { return m_storeSensitive; }
    SortOrder sortOrder() const { return m_sortOrder; }
    QString defaultList() const { return m_defaultList; }
    CardSize cardSize() const { return m_cardSize; }
    ShelfEdge shelfEdge() const { return m_shelfEdge; }
    bool showGuide() const { return m_showGuide; }
    bool linkPreviews() const { return m_linkPreviews; }
    const CaptureRules& rules() const { return m_rules; }
    bool screenshots() const { return m_screenshots; }
    bool snippets() const { return m_snippets; }
    bool aiActions() const { return m_aiActions; }
    bool screenshotToast() const { return m_screenshotToast; }
    bool screenshotToClipboard() const { return m_screenshotToClipboard; }
    // The bookmark of the watched screenshot folder; nothing when none is chosen.
    const std::optional<QByteArray>& screenshotFolder() const { return m_screenshotFolder; }

    void setShowMenuBarIcon(bool value);
    void setShowInDock(bool value);
    void setCopyToast(bool value);
    void setToastPlacement(ToastPlacement value);
    void setCaptureSound(bool value);
    void setSoundName(const QString& value);
    void setSoundVolume(double value);
    void setStoreSensitive(bool value);
    void setSortOrder(SortOrder value);
    void setDefaultList(const QString& value);
    void setCardSize(CardSize value);
    void setShelfEdge(ShelfEdge value);
    void setShowGuide(bool value);
    void setLinkPreviews(bool value);
    void setRules(const CaptureRules& value);
    void setScreenshots(bool value);
    void setSnippets(bool value);
    void setAiActions(bool value);
    void setScreenshotToast(bool value);
    void setScreenshotToClipboard(bool value);
    // Empty data counts as no folder.
    void setScreenshotFolder(const std::optional<QByteArray>& value);

    // 1.0 for regular cards, 0.82 for compact ones.
    double cardScale() const;

    // Plays the chosen capture sound at the chosen volume, restarting it, when capture sounds are on.
    void playCaptureSound();

Q_SIGNALS:
    // Each setting's signal carries the new value before it is stored; `willChange` precedes them all.
    void willChange();
    void showMenuBarIconWillChange(bool value);
    void showInDockWillChange(bool value);
    void copyToastWillChange(bool value);
    void toastPlacementWillChange(velmo::Preferences::ToastPlacement value);
    void captureSoundWillChange(bool value);
    void soundNameWillChange(const QString& value);
    void soundVolumeWillChange(double value);
    void storeSensitiveWillChange(bool value);
    void sortOrderWillChange(velmo::Preferences::SortOrder value);
    void defaultListWillChange(const QString& value);
    void cardSizeWillChange(velmo::Preferences::CardSize value);
    void shelfEdgeWillChange(velmo::ShelfEdge value);
    void showGuideWillChange(bool value);
    void linkPreviewsWillChange(bool value);
    void rulesWillChange(const velmo::CaptureRules& value);
    void screenshotsWillChange(bool value);
    void snippetsWillChange(bool value);
    void aiActionsWillChange(bool value);
    void screenshotToastWillChange(bool value);
    void screenshotToClipboardWillChange(bool value);
    void screenshotFolderWillChange(const std::optional<QByteArray>& value);
    // Emitted after every change has been written.
    void changed();

private:
    SettingsStore& m_defaults;
    SoundPlayer& m_sounds;

    bool m_showMenuBarIcon;
    bool m_showInDock;
    bool m_copyToast;
    ToastPlacement m_toastPlacement;
    bool m_captureSound;
    QString m_soundName;
    double m_soundVolume;
    bool m_storeSensitive;
    SortOrder m_sortOrder;
    QString m_defaultList;
    CardSize m_cardSize;
    ShelfEdge m_shelfEdge;
    bool m_showGuide;
    bool m_linkPreviews;
    CaptureRules m_rules;
    bool m_screenshots;
    bool m_snippets;
    bool m_aiActions;
    bool m_screenshotToast;
    bool m_screenshotToClipboard;
    std::optional<QByteArray> m_screenshotFolder;
};

} // namespace velmo
