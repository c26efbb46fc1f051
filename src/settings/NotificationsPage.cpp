/*
 * Builds the toast, sound and reminder settings and writes the user's choices into the notice
 * preferences, while refresh() copies the stored values and the view's notification permission
 * back into the widgets. The volume slider takes a longer way: volumeMoved() keeps the latest
 * position as the pending volume, and writeVolume() stores it at once, after an interval or on
 * release. While such an interval runs or the knob is held, refresh() leaves the slider alone.
 */
#include "settings/NotificationsPage.h"

#include "app/prefs/Preferences.h"
#include "platform/PlatformTexts.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsView.h"
#include "theme/PermissionStatus.h"
#include "theme/SettingCard.h"
#include "theme/SettingText.h"
#include "theme/SettingsPalette.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoSwitch.h"
#include "theme/ViewAppearance.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {
    // The label has no parent yet, so the colour and the pixel ratio are taken from the owner it
    // will be placed in.
    QLabel* notificationsSymbol(const QString& symbol, QWidget* owner)
    {
        auto* label = new QLabel;
        const QImage image = SymbolImages::symbolImage(
            symbol, 11, ViewAppearance::resolved(owner, SettingsPalette::tertiary()), owner->devicePixelRatioF());
        label->setPixmap(QPixmap::fromImage(image));
        return label;
    }

    // Turns a stored volume into a slider position, limiting it to 0.05 to 1 first: 0.02 lands on
    // the same position as 0.05, and 1.7 lands on volumeSteps. The slider's minimum comes from
    // this function too, so the result lies within its range.
    int volumePosition(double volume)
    {
        return int(std::lround(std::clamp(volume, 0.05, 1.0) * NotificationsPage::volumeSteps));
    }
} // namespace

// The order here is the order of the menu, and the menu's index is used directly as an index into
// this list. The preferences hold the name and not the index, so reordering the list keeps stored
// choices intact.
const QStringList& NotificationsPage::soundNames()
{
    static const QStringList names { QStringLiteral("Pop"), QStringLiteral("Tink"), QStringLiteral("Glass"),
        QStringLiteral("Purr"), QStringLiteral("Bottle"), QStringLiteral("Morse"), QStringLiteral("Ping"),
        QStringLiteral("Frog"), QStringLiteral("Blow"), QStringLiteral("Hero"), QStringLiteral("Submarine"),
        QStringLiteral("Funk"), QStringLiteral("Basso"), QStringLiteral("Sosumi") };
    return names;
}

NotificationsPage::NotificationsPage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    Preferences& prefs = view.services().prefs;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // 1. The copy toast.
    auto* toastCard = new SettingCard;
    m_toast = new VelmoSwitch(QString());
    // clicked reports user clicks only, so the setChecked() calls in refresh() do not write back.
    connect(m_toast, &QAbstractButton::clicked, this, [&prefs](bool on) { prefs.notices().setCopyToast(on); });
    toastCard->addRow(SettingsRows::switchRow(new SettingText(QStringLiteral("Show copy toast"),
                                                  QStringLiteral("A brief confirmation at the top of the screen when "
                                                                 "something new is saved.")),
        m_toast));
    // The toast has one place on this desktop, below the top edge of the screen (no camera housing, no menu
    // bar): a placement choice would change nothing, so none is offered, and a stored one is kept as it is.
    column->addWidget(toastCard);

    // 2. The copy sound.
    auto* soundCard = new SettingCard;
    m_sound = new VelmoSwitch(QString());
    connect(m_sound, &QAbstractButton::clicked, this, [&prefs](bool on) { prefs.notices().setCaptureSound(on); });
    soundCard->addRow(SettingsRows::switchRow(new SettingText(QStringLiteral("Copy sound"),
                                                  QStringLiteral("Plays when a new item is saved. Works with or "
                                                                 "without the toast.")),
        m_sound));
    // The divider belongs to this row, so hiding the row while the copy sound is off removes the
    // line as well.
    m_soundRow = new QWidget;
    auto* soundColumn = new QVBoxLayout(m_soundRow);
    soundColumn->setContentsMargins(0, 0, 0, 0);
    soundColumn->setSpacing(14);
    soundColumn->addWidget(SettingsRows::divider());
    auto* soundLine = new QHBoxLayout;
    soundLine->setSpacing(14);
    auto* soundTitle = new QLabel(QStringLiteral("Sound"));
    soundTitle->setFont(ThemeFonts::system(13, QFont::Medium));
    soundLine->addWidget(soundTitle);
    m_soundMenu = new QComboBox;
    m_soundMenu->addItems(soundNames());
    m_soundMenu->setFixedWidth(150);
    m_soundMenu->setAccessibleName(QStringLiteral("Sound"));
    // activated is emitted for a choice made by the user, not for setCurrentIndex(), so refresh()
    // neither stores a name nor plays a sound.
    connect(m_soundMenu, &QComboBox::activated, this, [&prefs](int index) {
        const QString name = soundNames().at(index);
        // Picking the sound already chosen is no change and plays nothing.
        if (name == prefs.notices().soundName())
            return;
        prefs.notices().setSoundName(name);
        prefs.notices().playCaptureSound();
    });
    soundLine->addWidget(m_soundMenu);
    soundLine->addStretch(1);
    soundLine->addWidget(notificationsSymbol(QStringLiteral("speaker.fill"), this));
    m_volume = new QSlider(Qt::Horizontal);
    // The range is set before valueChanged is connected: raising the minimum can move the slider
    // off its initial 0, and that move must not be stored as a volume the user chose.
    m_volume->setRange(volumePosition(0.05), volumeSteps);
    m_volume->setFixedWidth(170);
    m_volume->setAccessibleName(QStringLiteral("Volume"));
    connect(m_volume, &QSlider::valueChanged, this, &NotificationsPage::volumeMoved);
    // The pending volume is written before the sound plays, without waiting for the interval, so
    // the preferences already hold the released position. An interval still running then finds the
    // stored value equal and writes nothing.
    connect(m_volume, &QSlider::sliderReleased, this, [this, &prefs] {
        writeVolume();
        prefs.notices().playCaptureSound();
    });
    soundLine->addWidget(m_volume);
    soundLine->addWidget(notificationsSymbol(QStringLiteral("speaker.wave.3.fill"), this));
    soundColumn->addLayout(soundLine);
    soundCard->addRow(m_soundRow);
    column->addWidget(soundCard);

    // 3. Reminders.
    auto* remindersCard = new SettingCard;
    auto* remindersRow = new QWidget;
    auto* remindersLine = new QHBoxLayout(remindersRow);
    remindersLine->setContentsMargins(0, 0, 0, 0);
    remindersLine->setSpacing(16);
    remindersLine->addWidget(new SettingText(QStringLiteral("Reminders"), PlatformTexts::remindersDetail()), 1);
    m_permission = new PermissionStatus(view.notificationsAllowed());
    // Only the request is passed on here; the outcome appears when refresh() next reads the
    // permission from the view.
    connect(m_permission, &PermissionStatus::allowRequested, this, [this] { m_view.requestNotifications(); });
    remindersLine->addWidget(m_permission, 0, Qt::AlignTop);
    remindersCard->addRow(remindersRow);
    m_explanation = new QLabel;
    m_explanation->setWordWrap(true);
    m_explanation->setFont(ThemeFonts::system(12));
    remindersCard->addRow(m_explanation);
    column->addWidget(remindersCard);

    refresh();
}

NotificationsPage::~NotificationsPage()
{
    // A nonzero value means a write is still scheduled. Its callback uses this page's members, so
    // it must not run once the page is gone.
    if (m_volumeWrite)
        m_view.services().scheduler.cancel(m_volumeWrite);
}

void NotificationsPage::refresh()
{
    Preferences& prefs = m_view.services().prefs;
    m_toast->setChecked(prefs.notices().copyToast());
    m_sound->setChecked(prefs.notices().captureSound());
    m_soundRow->setVisible(prefs.notices().captureSound());
    // A stored name outside the list marks no item.
    m_soundMenu->setCurrentIndex(int(soundNames().indexOf(prefs.notices().soundName())));
    // Setting the slider during a drag or a running interval would pull the knob back to an older
    // stored value. Otherwise signals are blocked, because volumeMoved() would take the change for
    // a user's move and store the limited, rounded value over the original.
    if (!m_volume->isSliderDown() && !m_volumeWrite) {
        const QSignalBlocker quiet(m_volume);
        m_volume->setValue(volumePosition(prefs.notices().soundVolume()));
    }
    m_permission->setGranted(m_view.notificationsAllowed());
    m_explanation->setText(m_view.notificationsExplanation());
    // The explanation takes up space only while there is text to show and notifications are not
    // allowed.
    m_explanation->setVisible(!m_view.notificationsExplanation().isEmpty() && !m_view.notificationsAllowed());
    const QColor tertiary = ViewAppearance::resolved(this, SettingsPalette::tertiary());
    m_explanation->setStyleSheet(QStringLiteral("color: %1;").arg(tertiary.name(QColor::HexArgb)));
}

void NotificationsPage::volumeMoved(int position)
{
    // The cast keeps this from being an integer division, which would give 0 for each position
    // below volumeSteps.
    m_pendingVolume = double(position) / volumeSteps;
    // A drag moves the knob through many positions: the first writes at once, the rest are gathered so that the
    // preferences (and everything that follows them) see one change per interval.
    if (m_volumeWrite)
        return;
    // If three positions arrive within one interval, the first is stored here, the second only
    // replaces the pending volume, and the third is stored when the interval ends.
    writeVolume();
    m_volumeWrite = m_view.services().scheduler.after(volumeWriteInterval, this, [this] {
        // Cleared before writing, so that a refresh() set off by the write may update the slider
        // and the next move starts a new interval.
        m_volumeWrite = 0;
        if (m_view.services().prefs.notices().soundVolume() != m_pendingVolume)
            writeVolume();
    });
}

void NotificationsPage::writeVolume()
{
    Preferences& prefs = m_view.services().prefs;
    // An unchanged volume is not set again, which spares the preferences a needless change, and a
    // pending volume of 0 is not stored.
    if (prefs.notices().soundVolume() != m_pendingVolume && m_pendingVolume > 0)
        prefs.notices().setSoundVolume(m_pendingVolume);
}

} // namespace velmo
