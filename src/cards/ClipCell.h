#pragma once

#include "cards/CardLoads.h"
#include "cards/CardView.h"
#include "model/Clip.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <optional>

class QMouseEvent;

namespace velmo {

class VelmoButton;

// One item of the shelf's card strip: a card with its copy, save and more-actions buttons, filled from a
// history item. Late thumbnail and link loads apply only while the item still shows the item they were
// started for. GUI thread.
class ClipCell final : public QObject {
    Q_OBJECT
public:
    explicit ClipCell(QWidget* parent = nullptr);
    ~ClipCell() override;

    CardView* card() const { return m_card; }
    VelmoButton* copyButton() const { return m_copyButton; }
    VelmoButton* saveButton() const { return m_saveButton; }
    VelmoButton* menuButton() const { return m_menuButton; }
    std::optional<QString> representedId() const { return m_representedId; }
    std::optional<Clip> clip() const { return m_clip; }

    void setSelected(bool on);
    void configure(const Clip& clip, int index, const CardEnvironment& environment, CardLoads& loads);
    void prepareForReuse();

    static QString relativeTime(const QDateTime& date, const QDateTime& now);
    // Forgets the cached application icons.
    static void clearIconCache();

Q_SIGNALS:
    // The more-actions button was pressed: the item should be selected before its menu opens.
    void selectRequested();
    // A press on the card.
    void clicked(QMouseEvent* event);
    // The item's menu is wanted, next to `anchor` (the more-actions button).
    void menuRequested(QWidget* anchor);
    void copyRequested();
    // The save button was toggled (it shows the new state already).
    void saveRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeButtons();
    void fadeButtons(bool in);
    void toggleSave();
    void updateSaveButton(bool saved);
    void startLinkLoad(const Clip& clip, CardLoads& loads);
    void startThumbnailLoad(const Clip& clip, CardLoads& loads);
    static QImage appImage(const Clip& clip, CardLoads& loads);

    QPointer<CardView> m_card;
    VelmoButton* m_menuButton = nullptr;
    VelmoButton* m_copyButton = nullptr;
    VelmoButton* m_saveButton = nullptr;
    std::optional<Clip> m_clip;
    std::optional<QString> m_representedId;
    QPointer<QFutureWatcher<QImage>> m_imageWatcher;
    QPointer<QFutureWatcher<std::optional<LinkMeta>>> m_linkWatcher;
    QFuture<QImage> m_imageSource;
    QFuture<std::optional<LinkMeta>> m_linkSource;
};

} // namespace velmo
