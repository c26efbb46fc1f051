/*
 * Builds the General page's cards and keeps their controls in line with the stored settings. Data
 * runs in two directions: a click writes straight to a service or to the settings view, and
 * refresh() reads the values back and sets every control from them. The constructor leaves
 * changing texts empty and selections unset, then ends with refresh(), so the starting state and
 * later updates share one path. The handlers hold the services by reference, so these must outlive
 * the page. Several lists are matched by index alone: tiles with appearances(), day segments with
 * retentionChoices(), glass segments with their values.
 */
#include "settings/GeneralPage.h"

#include "app/model/CaptureSwitch.h"
#include "app/model/StoreMaintenance.h"
#include "app/prefs/Preferences.h"
#include "app/prefs/ShortcutAction.h"
#include "app/prefs/ShortcutPreferences.h"
#include "platform/PlatformTexts.h"
#include "settings/SegmentedControl.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsView.h"
#include "settings/ThemePreview.h"
#include "theme/ChoiceGroup.h"
#include "theme/PillButton.h"
#include "theme/SettingCard.h"
#include "theme/SettingText.h"
#include "theme/SettingsPalette.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoSwitch.h"
#include "theme/ViewAppearance.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmo {

// The stored values, in tile order. refresh() pairs m_tiles.at(i) with appearances().at(i), so the
// list must not change while a page exists.
const QStringList& GeneralPage::appearances()
{
    static const QStringList values { QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark"),
        QStringLiteral("night") };
    return values;
}

// A segment's index is its position in this list: choosing index 2 stores 30 days, and a stored 30
// selects index 2 again.
const QList<int>& GeneralPage::retentionChoices()
{
    static const QList<int> days { 1, 7, 30, 90 };
    return days;
}

QString GeneralPage::appearanceLabel(const QString& value)
{
    // Night has a name of its own that cannot be derived from its value. The others are
    // capitalised word by word, so "system" becomes "System"; empty words are skipped because they
    // have no first letter, and joining them again keeps double spaces.
    if (value == QLatin1String("night"))
        return QStringLiteral("Night Glass");
    QStringList words = value.split(QLatin1Char(' '));
    for (QString& word : words)
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QString GeneralPage::daysLabel(int days)
{
    return QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

GeneralPage::GeneralPage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    auto& services = view.services();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // 1. Clipboard history.
    auto* captureCard = new SettingCard;
    m_captureText = new SettingText(QStringLiteral("Clipboard history"), QString());
    m_capture = new VelmoSwitch(QString());
    // The handlers listen to clicked, not toggled. setChecked() in refresh() emits toggled but
    // never clicked, so showing a stored value does not write it back.
    connect(m_capture, &QAbstractButton::clicked, this, [&services](bool on) {
        if (on)
            services.capture.enable();
        else
            services.capture.pause(std::nullopt);
    });
    captureCard->addRow(SettingsRows::switchRow(m_captureText, m_capture));
    column->addWidget(captureCard);

    // 2. Open at login.
    auto* loginCard = new SettingCard;
    m_login = new VelmoSwitch(QString());
    // Changing the login setting can fail, so it goes through the view, which also holds the error
    // text that refresh() puts in the label below.
    connect(m_login, &QAbstractButton::clicked, this, [this](bool on) { m_view.changeLogin(on); });
    loginCard->addRow(SettingsRows::switchRow(
        new SettingText(QStringLiteral("Open at login"), QStringLiteral("Start Velmo automatically when you log in.")),
        m_login));
    m_loginError = new QLabel;
    m_loginError->setWordWrap(true);
    m_loginError->setFont(ThemeFonts::system(12));
    m_loginError->setStyleSheet(QStringLiteral("color: #e5383b;"));
    loginCard->addRow(m_loginError);
    column->addWidget(loginCard);

    // 3. The tray icon.
    auto* menuBarCard = new SettingCard;
    m_menuBarText = new SettingText(PlatformTexts::menuBarIconTitle(), QString());
    m_menuBar = new VelmoSwitch(QString());
    connect(m_menuBar, &QAbstractButton::clicked, this,
        [&services](bool on) { services.prefs.notices().setShowMenuBarIcon(on); });
    menuBarCard->addRow(SettingsRows::switchRow(m_menuBarText, m_menuBar));
    column->addWidget(menuBarCard);

    // 4. The taskbar.
    auto* dockCard = new SettingCard;
    m_dock = new VelmoSwitch(QString());
    connect(
        m_dock, &QAbstractButton::clicked, this, [&services](bool on) { services.prefs.notices().setShowInDock(on); });
    dockCard->addRow(
        SettingsRows::switchRow(new SettingText(PlatformTexts::dockTitle(), PlatformTexts::dockDetail()), m_dock));
    column->addWidget(dockCard);

    // 5. Appearance.
    auto* appearanceCard = new SettingCard;
    appearanceCard->addRow(new SettingText(QStringLiteral("Appearance"), PlatformTexts::appearanceDetail()));
    auto* tiles = new QWidget;
    auto* tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(12);
    for (const QString& value : appearances()) {
        auto* tile = new SoftButton;
        tile->setAccessibleName(appearanceLabel(value) + QStringLiteral(" appearance"));
        tile->setCheckable(true);
        tile->setAutoExclusive(true);
        // The picture's height, a gap of 9 and 20 for the caption. The drawing code below places
        // the caption with the same 9, so the two must change together.
        tile->setMinimumHeight(int(ThemePreview::kHeight) + 9 + 20);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tile->setCursor(Qt::PointingHandCursor);
        // The tile asks the view for the appearance each time it paints and does not look at its
        // own checked state. The highlight therefore follows the setting, and a repaint is needed
        // after it changes. The value is copied, as the handler outlives the loop.
        tile->drawLabel = [this, tile, value](QPainter& p, const QRectF& rect) {
            const bool on = m_view.appearance() == value;
            const QRectF picture(rect.left(), rect.top(), rect.width(), ThemePreview::kHeight);
            ThemePreview::paint(p, picture, value, SettingsPalette::accent());
            p.setRenderHint(QPainter::Antialiasing);
            const qreal border = on ? 2 : 0.5;
            p.setPen(
                QPen(on ? SettingsPalette::accent() : ViewAppearance::resolved(tile, SettingsPalette::line()), border));
            p.setBrush(Qt::NoBrush);
            // A pen is centred on its path, so the outline is drawn half its width inwards to stay
            // within the picture. Selected, a border of 2 gives an inset of 1 and a radius of 9;
            // otherwise 0.5 gives 0.25 and 9.75. The outer corner has a radius of 10 in both
            // cases.
            p.drawRoundedRect(
                picture.adjusted(border / 2, border / 2, -border / 2, -border / 2), 10 - border / 2, 10 - border / 2);
            p.setFont(ThemeFonts::system(12.5, QFont::Medium));
            p.setPen(ViewAppearance::resolved(tile, on ? SettingsPalette::accentText() : SettingsPalette::ink()));
            p.drawText(QRectF(rect.left(), picture.bottom() + 9, rect.width(), rect.bottom() - picture.bottom() - 9),
                Qt::AlignHCenter | Qt::AlignTop, appearanceLabel(value));
        };
        connect(tile, &QAbstractButton::clicked, this, [this, value] { m_view.setAppearance(value); });
        tileRow->addWidget(tile, 1);
        m_tiles.append(tile);
    }
    appearanceCard->addRow(tiles);
    m_tileChoice = new ChoiceGroup(
        QList<QAbstractButton*>(m_tiles.cbegin(), m_tiles.cend()),
        [](const QAbstractButton* tile) { return tile->isChecked(); }, this);
    // The divider lives inside this widget along with the text and the choice, so hiding the one
    // widget removes them together and leaves no stray line.
    m_glass = new QWidget;
    auto* glassColumn = new QVBoxLayout(m_glass);
    glassColumn->setContentsMargins(0, 2, 0, 0);
    glassColumn->setSpacing(14);
    glassColumn->addWidget(SettingsRows::divider());
    m_glassText = new SettingText(QStringLiteral("Light glass"), QString());
    glassColumn->addWidget(m_glassText);
    // In the order of the segment titles below, because chosen() delivers only an index. Being
    // static, the list can be used in the handler without a capture.
    static const QStringList glassValues { QStringLiteral("clear"), QStringLiteral("frosted") };
    m_glassChoice = new SegmentedControl({ QStringLiteral("Clear"), QStringLiteral("Frosted") }, -1);
    connect(m_glassChoice, &SegmentedControl::chosen, this,
        [this](int index) { m_view.setLightGlass(glassValues.at(index)); });
    glassColumn->addWidget(m_glassChoice);
    appearanceCard->addRow(m_glass);
    column->addWidget(appearanceCard);

    // 6. Keep unsaved items for.
    auto* retentionCard = new SettingCard;
    retentionCard->addRow(new SettingText(QStringLiteral("Keep unsaved items for"),
        QStringLiteral("Saved items and pinboards stay until you remove them.")));
    QStringList dayLabels;
    for (int days : retentionChoices())
        dayLabels.append(daysLabel(days));
    // Starts with no segment selected; the stored number of days is filled in by refresh().
    m_retention = new SegmentedControl(dayLabels, -1);
    connect(m_retention, &SegmentedControl::chosen, this,
        [&services](int index) { services.maintenance.setRetentionDays(retentionChoices().at(index)); });
    retentionCard->addRow(m_retention);
    column->addWidget(retentionCard);

    // 7. Erase history.
    auto* eraseCard = new SettingCard;
    auto* eraseRow = new QWidget;
    auto* eraseLayout = new QHBoxLayout(eraseRow);
    eraseLayout->setContentsMargins(0, 0, 0, 0);
    eraseLayout->setSpacing(16);
    eraseLayout->addWidget(new SettingText(QStringLiteral("Erase history"),
                               QStringLiteral("Removes everything except saved items and pinboards.")),
        1);
    // The button only asks the view to confirm; nothing is erased from here directly.
    m_erase = new PillButton(QStringLiteral("Erase\u2026"), false, true);
    connect(m_erase, &QAbstractButton::clicked, this, [this] { m_view.confirmErase(); });
    eraseLayout->addWidget(m_erase, 0, Qt::AlignVCenter);
    eraseCard->addRow(eraseRow);
    column->addWidget(eraseCard);

    // Must stay last, since refresh() uses the controls made above without checking that they
    // exist.
    refresh();
}

// Safe to repeat: it only reads settings and updates controls. In the demo the capture switch, the
// login switch and the erase button are disabled, while the remaining controls stay usable.
void GeneralPage::refresh()
{
    auto& services = m_view.services();
    const bool demo = services.demo;
    m_capture->setChecked(services.capture.capturing());
    m_capture->setEnabled(!demo);
    m_captureText->detail()->setText(demo ? QStringLiteral("Capture is off in the design preview.")
                                          : QStringLiteral("Keep what you copy so you can use it again."));
    m_login->setChecked(m_view.loginEnabled());
    m_login->setEnabled(!demo);
    m_loginError->setText(m_view.loginError());
    // An empty message hides the label, so the card has no blank line under the switch.
    m_loginError->setVisible(!m_view.loginError().isEmpty());
    const bool menuBar = services.prefs.notices().showMenuBarIcon();
    m_menuBar->setChecked(menuBar);
    // While the icon is hidden the detail text is given the current shortcut for opening, read
    // anew each time so that a changed shortcut shows up at the next refresh.
    m_menuBarText->detail()->setText(menuBar
            ? PlatformTexts::menuBarIconShown()
            : PlatformTexts::menuBarIconHidden(services.shortcuts[ShortcutAction::open].display()));
    m_dock->setChecked(services.prefs.notices().showInDock());
    const QString appearance = m_view.appearance();
    for (int i = 0; i < m_tiles.size(); ++i) {
        SoftButton* tile = m_tiles.at(i);
        tile->setProperty("selected", appearances().at(i) == appearance);
        // Assistive technology reads the chosen tile as checked; an unknown stored value checks none.
        tile->setAutoExclusive(false);
        // Qt refuses to uncheck the checked button of an exclusive group. With exclusivity left
        // on, a stored value outside the list would leave the previous tile checked. It is
        // switched back on afterwards so that user clicks still keep a single tile checked.
        tile->setChecked(appearances().at(i) == appearance);
        tile->setAutoExclusive(true);
        tile->update();
    }
    if (m_tileChoice)
        m_tileChoice->update();
    // The glass choice concerns the light look, which "system" can also lead to; for "dark" and
    // "night" the whole block is hidden.
    m_glass->setVisible(appearance == QLatin1String("light") || appearance == QLatin1String("system"));
    const bool frosted = m_view.lightGlass() == QLatin1String("frosted");
    m_glassText->detail()->setText(frosted
            ? QStringLiteral("A milkier, calmer pane.")
            : QStringLiteral("Clear glass that takes on your wallpaper\u2019s colours."));
    const QString glass = m_view.lightGlass();
    // "frosted" selects 1 and "clear" selects 0; another stored value gives -1, so neither segment
    // is marked as the user's choice.
    m_glassChoice->setSelected(frosted ? 1 : glass == QLatin1String("clear") ? 0 : -1);
    // indexOf() gives -1 for a number of days that is not offered: a stored 14 selects no segment,
    // and the stored value stays as it is until the user picks one.
    m_retention->setSelected(int(retentionChoices().indexOf(services.maintenance.retentionDays())));
    m_erase->setEnabled(!demo);
    // These details were made empty and are filled here.
    for (SettingText* text : { m_captureText, m_menuBarText, m_glassText })
        text->detail()->setVisible(!text->detail()->text().isEmpty());
}

} // namespace velmo
