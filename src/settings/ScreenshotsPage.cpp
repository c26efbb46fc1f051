/*
 * Lays out three cards of switches above a footnote and keeps them in step with the preferences. A
 * click writes to the preferences and leaves the rest to refresh(), which reads the stored values
 * back into the widgets. Preferences::changed and the folder choice's openChanged both lead there,
 * so a change made elsewhere shows up as well. The switch that saves screenshots is the special
 * case: without a stored folder it hands over to ScreenshotFolderChoice and stays off until a
 * folder is chosen.
 */
#include "settings/ScreenshotsPage.h"

#include "app/prefs/Preferences.h"
#include "platform/PlatformTexts.h"
#include "settings/ScreenshotFolderChoice.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsView.h"
#include "settings/SlidingRow.h"
#include "theme/PillButton.h"
#include "theme/SettingCard.h"
#include "theme/SettingText.h"
#include "theme/SettingsPalette.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoSwitch.h"
#include "theme/ViewAppearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmo {

// The folder choice belongs to the view, not to the page: a page built while a chooser is open
// gets the same instance and cannot start a second one.
ScreenshotsPage::ScreenshotsPage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_choice(ScreenshotFolderChoice::of(view))
{
    // The click handlers below capture this reference, so the preferences must outlive the page.
    Preferences& prefs = view.services().prefs;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // 1. The folder.
    auto* folderCard = new SettingCard;
    // The switches on this page carry no text of their own; switchRow() gives each its row's title
    // as accessible name.
    m_screenshots = new VelmoSwitch(QString());
    // clicked() comes from the user only. setChecked() in refresh() does not emit it, so reading
    // the preferences back never writes them again.
    connect(m_screenshots, &QAbstractButton::clicked, this, [this, &prefs](bool on) {
        // Turned on without a folder: the folder is asked for first and the switch waits for it.
        if (on && !prefs.capture().screenshotFolder()) {
            // choose(true) turns screenshots on itself once a folder is stored. The click has
            // already checked the switch while the preference is still off, so refresh() puts it
            // back; after a cancel it simply stays off.
            m_choice.choose(true);
            refresh();
            return;
        }
        // Reached when turning on with a folder already stored, and whenever turning off.
        prefs.capture().setScreenshots(on);
    });
    // The switch and, under it, the folder row, which slides in and out with the card growing and shrinking.
    auto* folderBox = new QWidget;
    auto* folderBoxColumn = new QVBoxLayout(folderBox);
    folderBoxColumn->setContentsMargins(0, 0, 0, 0);
    folderBoxColumn->setSpacing(0);
    folderBoxColumn->addWidget(
        SettingsRows::switchRow(new SettingText(QStringLiteral("Save screenshots to Velmo"),
                                    QStringLiteral("New screenshots appear in your history the "
                                                   "moment you take them, ready to paste or drag "
                                                   "anywhere.")),
            m_screenshots));
    // The divider is part of the sliding row, so it disappears together with the folder line
    // instead of staying behind under the switch.
    m_folderRow = new QWidget;
    auto* folderColumn = new QVBoxLayout(m_folderRow);
    folderColumn->setContentsMargins(0, 0, 0, 0);
    folderColumn->setSpacing(14);
    folderColumn->addWidget(SettingsRows::divider());
    auto* folderLine = new QHBoxLayout;
    folderLine->setSpacing(10);
    m_folderIcon = new QLabel;
    m_folderIcon->setPixmap(QPixmap::fromImage(
        SymbolImages::symbolImage(QStringLiteral("folder.fill"), 15, SettingsPalette::accent(), devicePixelRatioF())));
    folderLine->addWidget(m_folderIcon);
    m_folderName = new QLabel;
    m_folderName->setFont(ThemeFonts::system(13, QFont::Medium));
    // A folder's name may hold characters that look like markup; as plain text they are shown
    // literally.
    m_folderName->setTextFormat(Qt::PlainText);
    folderLine->addWidget(m_folderName, 1);
    m_choose = new PillButton(QStringLiteral("Choose\u2026"), false, false);
    // Passing false changes the folder alone: someone who picks a folder while saving is off keeps
    // it off.
    connect(m_choose, &QAbstractButton::clicked, this, [this] { m_choice.choose(false); });
    folderLine->addWidget(m_choose);
    folderColumn->addLayout(folderLine);
    m_folderSlide = new SlidingRow(QStringLiteral("folder"), m_folderRow, 14, nullptr, SlidingRow::GapSide::above);
    folderBoxColumn->addWidget(m_folderSlide);
    folderCard->addRow(folderBox);
    column->addWidget(folderCard);

    // 2. The clipboard.
    auto* clipboardCard = new SettingCard;
    m_clipboard = new VelmoSwitch(QString());
    connect(m_clipboard, &QAbstractButton::clicked, this,
        [&prefs](bool on) { prefs.capture().setScreenshotToClipboard(on); });
    clipboardCard->addRow(SettingsRows::switchRow(
        new SettingText(QStringLiteral("Copy new screenshots"), PlatformTexts::screenshotClipboardDetail()),
        m_clipboard));
    column->addWidget(clipboardCard);

    // 3. The notice.
    auto* toastCard = new SettingCard;
    m_toast = new VelmoSwitch(QString());
    connect(m_toast, &QAbstractButton::clicked, this, [&prefs](bool on) { prefs.notices().setScreenshotToast(on); });
    toastCard->addRow(SettingsRows::switchRow(new SettingText(QStringLiteral("Screenshot toast"),
                                                  QStringLiteral("A short confirmation with a thumbnail. "
                                                                 "Screenshots are saved either way.")),
        m_toast));
    column->addWidget(toastCard);

    // The footnote depends on the desktop environment, read from the variable once when the page
    // is built; where it is unset the text is asked for with an empty name.
    m_footnote
        = SettingsView::footnote(PlatformTexts::screenshotsFootnote(qEnvironmentVariable("XDG_CURRENT_DESKTOP")));
    column->addWidget(m_footnote);

    connect(&prefs, &Preferences::changed, this, &ScreenshotsPage::refresh);
    // A cancelled chooser writes no preference, so Preferences::changed would not report it; this
    // signal does.
    connect(&m_choice, &ScreenshotFolderChoice::openChanged, this, &ScreenshotsPage::refresh);
    // Must come last: refresh() uses the switches, the slide, the labels and the footnote made
    // above.
    refresh();
}

bool ScreenshotsPage::folderRowShown() const { return m_folderSlide->isOpen(); }

void ScreenshotsPage::refresh()
{
    Preferences& prefs = m_view.services().prefs;
    m_screenshots->setChecked(prefs.capture().screenshots());
    // In a demo the switch still shows the stored value but takes no clicks.
    m_screenshots->setEnabled(!m_view.services().demo);
    // A stored folder keeps its row in view even with saving off, so it can be changed beforehand.
    // The row is hidden only when saving is off and no folder is stored.
    const bool showRow = prefs.capture().screenshots() || prefs.capture().screenshotFolder().has_value();
    // The second argument is false for the constructor's call, when the page is not on screen yet,
    // and true for changes the user can watch.
    m_folderSlide->open(showRow, isVisible());
    m_folderName->setText(m_choice.folderName());
    m_clipboard->setChecked(prefs.capture().screenshotToClipboard());
    m_toast->setChecked(prefs.notices().screenshotToast());
    // A style sheet holds a fixed colour, so it is resolved for the current look at each refresh.
    // HexArgb keeps the alpha, which the default name() would drop.
    m_footnote->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(ViewAppearance::resolved(this, SettingsPalette::tertiary()).name(QColor::HexArgb)));
}

} // namespace velmo
