#pragma once

#include "preview/EyedropperRow.h"
#include "preview/PixelPicker.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace velmo {

class ColourKeeper;

// The preview bubble's colours of an image item: the loupe over the picture (on while picking), the palette
// strip of colours picked from the item (most recent first) and its dominant colours, and the taking of a
// colour, which copies it, keeps it in the history and says so. The bubble hosts it: it tells which item it
// shows, lends the picture view and the palette row and shows the subtitle and notices. GUI thread; the
// dominant colours and the full-size picture are made on worker threads.
class BubbleEyedropper final : public QObject {
    Q_OBJECT
public:
    // Loads the item's full picture (at most 8192 pixels on its long side); a null image when there is none.
    using PictureLoader = std::function<QFuture<QImage>(const QString& id)>;

    static constexpr int maxPalettes = 40;
    static QString pickingHint();

    explicit BubbleEyedropper(ColourKeeper& keeper, QObject* parent = nullptr);

    void setPictureLoader(PictureLoader loader) { m_loadPicture = std::move(loader); }
    // The subtitle the host shows while the eyedropper is off; the host sets it whenever its own changes.
    void setRestingSubtitle(const QString& text) { m_restingSubtitle = text; }

    // A new item is shown (none: the bubble is empty): the eyedropper is off and its picture load dropped.
    void showItem(const std::optional<QString>& id);
    std::optional<QString> item() const { return m_item; }
    // The host's content goes away: the eyedropper is off and lets go of the loupe and the row until new ones
    // are attached.
    void detach();
    // Lays a hidden loupe over the picture view, kept to its size; `shownImage` gives the picture it shows now.
    PixelPicker* attachPicture(QWidget* pictureView, std::function<QImage()> shownImage);
    // Takes the palette row over: its button toggles picking, its strip shows the chips.
    void attachRow(EyedropperRow* row);

    bool isPicking() const { return m_picking; }
    void setPicking(bool on);
    void pickAtPointer();
    void nudgePicker(int x, int y);
    // Copies and keeps a colour; `picked` marks one taken with the loupe (a chip's press is not).
    void take(quint32 colour, bool picked);
    // Works out the item's dominant colours once, in the background.
    void loadPalette(const QString& id, const QImage& image);
    void fillPalette(bool scrollToStart);

    PixelPicker* picker() const { return m_picker; }
    EyedropperRow* row() const { return m_row; }
    const QHash<QString, QList<quint32>>& palettes() const { return m_palettes; }
    const QHash<QString, QList<quint32>>& pickedColors() const { return m_picked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // A computed palette was stored (for whichever item).
    void paletteStored(const QString& id);
    // The host's subtitle is to read `text`, in the accent colour while picking: the hint when the eyedropper
    // turns on, the resting subtitle when it turns off.
    void subtitleChanged(const QString& text, bool accent);
    // A colour was taken and the history has it: the host shows `text` as its two-second notice.
    void noticed(const QString& text);

private:
    ColourKeeper& m_keeper;
    PictureLoader m_loadPicture;
    QString m_restingSubtitle;
    std::optional<QString> m_item;
    bool m_picking = false;
    QPointer<PixelPicker> m_picker;
    QPointer<EyedropperRow> m_row;
    std::function<QImage()> m_shownImage;
    quint64 m_pictureGeneration = 0;
    QHash<QString, QList<quint32>> m_palettes;
    QHash<QString, QList<quint32>> m_picked;
};

} // namespace velmo
