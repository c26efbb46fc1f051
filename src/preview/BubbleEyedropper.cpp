/*
 * Lets the user take colours from the picture in a preview bubble and shows them as chips together
 * with the picture's palette. showItem() sets the item, attachPicture() lays a picker over the
 * picture, attachRow() ties in the button and the strip, and setPicking() switches the picker. A
 * taken colour goes through take() to the keeper, and a picked one comes back to the strip by
 * fillPalette(). Picked colours and palettes are held by item id, for when the item is shown
 * again.
 */
#include "preview/BubbleEyedropper.h"

#include "platform/FutureReply.h"
#include "preview/ColorChip.h"
#include "preview/ColourKeeper.h"
#include "preview/EyedropperRow.h"
#include "preview/ImagePalette.h"
#include "preview/PaletteStrip.h"
#include "preview/PixelPicker.h"
#include "theme/Motion.h"
#include "theme/VelmoButton.h"

#include <QEvent>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace velmo {

QString BubbleEyedropper::pickingHint()
{
    return QStringLiteral("Click to take a colour · scroll to zoom · arrows move a pixel · esc to stop");
}

BubbleEyedropper::BubbleEyedropper(ColourKeeper& keeper, QObject* parent)
    : QObject(parent)
    , m_keeper(keeper)
{
}

// Picking is ended while the old item is still set. The new generation makes a full-size picture
// still loading for that item arrive in vain.
void BubbleEyedropper::showItem(const std::optional<QString>& id)
{
    if (m_picking)
        setPicking(false);
    m_picking = false;
    ++m_pictureGeneration;
    m_item = id;
}

// Ends picking first, while the picker and the row are still there to be reset. The colours held
// by item stay.
void BubbleEyedropper::detach()
{
    if (m_picking)
        setPicking(false);
    if (m_picker)
        m_picker->deleteLater();
    m_picker = nullptr;
    m_row = nullptr;
    m_shownImage = nullptr;
}

PixelPicker* BubbleEyedropper::attachPicture(QWidget* pictureView, std::function<QImage()> shownImage)
{
    if (m_picker)
        m_picker->deleteLater();
    m_shownImage = std::move(shownImage);
    if (!pictureView)
        return nullptr;
    auto* picker = new PixelPicker(pictureView);
    picker->setGeometry(pictureView->rect());
    picker->hide();
    connect(picker, &PixelPicker::picked, this, [this](quint32 colour) { take(colour, true); });
    // The picker is a plain child without a layout, so it follows the picture's size through this
    // filter.
    pictureView->installEventFilter(this);
    m_picker = picker;
    return picker;
}

bool BubbleEyedropper::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && m_picker
        && watched == m_picker->parentWidget())
        m_picker->setGeometry(m_picker->parentWidget()->rect());
    return QObject::eventFilter(watched, event);
}

void BubbleEyedropper::attachRow(EyedropperRow* row)
{
    m_row = row;
    if (!row)
        return;
    // Attaching the same row twice would otherwise leave two connections, and one click would
    // switch picking on and off again.
    disconnect(row->dropperButton(), &VelmoButton::clicked, this, nullptr);
    connect(row->dropperButton(), &VelmoButton::clicked, this, [this] { setPicking(!m_picking); });
    row->dropperButton()->setSelected(m_picking);
    fillPalette(true);
}

// Without a picker, or when nothing changes, no signal is sent. Switching off also releases the
// picture and outdates a load under way.
void BubbleEyedropper::setPicking(bool on)
{
    if (on == m_picking || !m_picker)
        return;
    m_picking = on;
    m_picker->reset();
    m_picker->setVisible(on);
    if (on)
        m_picker->raise();
    if (m_row) {
        VelmoButton* button = m_row->dropperButton();
        button->setSelected(on);
        button->update();
    }
    Q_EMIT subtitleChanged(on ? pickingHint() : m_restingSubtitle, on);
    if (!on) {
        ++m_pictureGeneration;
        m_picker->setImage(QImage());
        return;
    }
    if (!m_item)
        return;
    // The picture shown works at once; the full-size picture replaces it when it has loaded.
    if (m_picker->image().isNull() && m_shownImage)
        m_picker->setImage(m_shownImage());
    // If loading starts as generation 5 and picking stops, the count is 6 and the picture for 5 is
    // dropped on arrival.
    const quint64 generation = ++m_pictureGeneration;
    if (!m_loadPicture)
        return;
    const QString id = *m_item;
    whenReady(m_loadPicture(id), this, [this, generation, id](const QImage& picture) {
        if (m_pictureGeneration != generation || m_item != id || picture.isNull())
            return;
        if (m_picker)
            m_picker->setImage(picture);
    });
}

void BubbleEyedropper::pickAtPointer()
{
    if (m_picker)
        m_picker->pick();
}

void BubbleEyedropper::nudgePicker(int x, int y)
{
    if (m_picker)
        m_picker->moveBy(x, y);
}

void BubbleEyedropper::take(quint32 colour, bool picked)
{
    // Drops the top byte, so that equal colours compare equal in the lists: 0xFF336699 becomes
    // 0x336699.
    colour &= 0xFFFFFFu;
    const QString text = ImagePalette::hex(colour);
    const std::optional<QFuture<bool>> stored = m_keeper.keep(colour);
    if (!stored)
        return;
    // The notice waits for the history's answer: a refused save is reported by the model, not confirmed here.
    whenReady(*stored, this, [this, text, picked](bool kept) {
        if (kept)
            Q_EMIT noticed(QString(picked ? QStringLiteral("Picked ") : QStringLiteral("Copied ")) + text
                + QStringLiteral(" · saved to the shelf"));
    });
    // Pressing a chip comes here with picked false and leaves the order of the strip alone.
    if (picked && m_item) {
        QList<quint32>& list = m_picked[*m_item];
        // A colour picked again moves to the front instead of appearing twice: picking C from A,
        // B, C gives C, A, B.
        list.removeAll(colour);
        list.prepend(colour);
        fillPalette(true);
    }
}

void BubbleEyedropper::loadPalette(const QString& id, const QImage& image)
{
    if (m_palettes.contains(id) || image.isNull())
        return;
    // The computation is not cancelled: its result is kept even when another item is shown by then.
    whenReady(QtConcurrent::run([image] { return ImagePalette::colors(image, 8); }), this,
        [this, id](const QList<quint32>& colours) {
            // The whole store is emptied, not just its oldest entry. Picked colours live in
            // another map and are kept.
            if (m_palettes.size() > maxPalettes)
                m_palettes.clear();
            m_palettes.insert(id, colours);
            Q_EMIT paletteStored(id);
            // The palette is stored in either case, but drawn only when its item is still the one
            // shown.
            if (m_item == id && m_row) {
                fillPalette(false);
                Motion::crossfade(m_row->strip(), 0.18);
            }
        });
}

// Picked colours come first, then the palette without those already picked: red picked and a
// palette of blue and red give red, blue.
void BubbleEyedropper::fillPalette(bool scrollToStart)
{
    if (!m_row || !m_item)
        return;
    const QList<quint32> picked = m_picked.value(*m_item);
    QList<quint32> colours = picked;
    for (quint32 colour : m_palettes.value(*m_item))
        if (!picked.contains(colour))
            colours.append(colour);
    QList<QWidget*> chips;
    for (qsizetype i = 0; i < colours.size(); ++i) {
        // The flag tells picked colours from palette ones, by their place before picked.size().
        auto* chip = new ColorChip(colours[i], i < picked.size());
        const quint32 value = colours[i];
        connect(chip, &ColorChip::pressed, this, [this, value] { take(value, false); });
        chips.append(chip);
    }
    m_row->strip()->set(chips, scrollToStart);
}

} // namespace velmo
