/*
 * Builds a column of cards and keeps it in step with two stores: the preferences and the capture
 * model, whose text of ignored applications is the only record behind the list. A control writes
 * its new value into the store and leaves the display alone; the stores' change signals then call
 * refresh() for the switches or rebuildRows() for the list. The constructor must create the
 * widgets before it runs both methods once, since they use the member pointers unchecked. Choosers
 * and the key access state belong to the window, so they can outlive this page.
 */
#include "settings/PrivacyPage.h"

#include "app/model/CaptureSwitch.h"
#include "app/model/StoreMaintenance.h"
#include "app/prefs/Preferences.h"
#include "app/services/ApplicationIcon.h"
#include "platform/AccessibilityTrust.h"
#include "platform/DesktopFiles.h"
#include "platform/DesktopOpener.h"
#include "platform/PlatformTexts.h"
#include "settings/ApplicationChooser.h"
#include "settings/IgnoredApps.h"
#include "settings/RemoveButton.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsView.h"
#include "settings/SlidingRows.h"
#include "theme/Colors.h"
#include "theme/PermissionStatus.h"
#include "theme/PillButton.h"
#include "theme/SettingCard.h"
#include "theme/SettingText.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoSwitch.h"
#include "theme/ViewAppearance.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmo {

namespace {
    // A title and detail on the left, free space of at least 16, and `trailing` at the top right.
    QWidget* privacyTrailingRow(SettingText* text, QWidget* trailing)
    {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        // The stretch of 1 gives the text the spare width and leaves `trailing` at its own width
        // on the right. Both are aligned to the top, so that a detail of several lines does not
        // pull `trailing` down to its middle.
        line->addWidget(text, 1, Qt::AlignTop);
        line->addWidget(trailing, 0, Qt::AlignTop);
        return row;
    }

    // Ignores an application from now on; false when its ID is malformed.
    bool privacyIgnoreApplication(CaptureSwitch& capture, const QString& id)
    {
        // The list is a single text: the ID is worked into it, and no text comes back for an ID
        // that cannot be taken.
        const auto text = IgnoredApps::with(capture.excludedText(), id);
        if (!text)
            return false;
        // When adding the ID leaves the text as it was, nothing is written, but the answer is
        // still true: the application is ignored either way.
        if (*text != capture.excludedText())
            capture.setExcludedText(*text);
        return true;
    }
} // namespace

PrivacyPage::PrivacyPage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    auto& services = view.services();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // 1. Sensitive content.
    auto* sensitiveCard = new SettingCard;
    m_sensitive = new VelmoSwitch(QString());
    // `clicked` comes from the user alone, whereas `toggled` would also follow the setChecked()
    // calls in refresh() and write the value straight back. Capturing the reference `services` by
    // reference binds to the object it names, so the handler stays valid after the constructor
    // returns.
    connect(m_sensitive, &QAbstractButton::clicked, this,
        [&services](bool on) { services.prefs.capture().setStoreSensitive(on); });
    sensitiveCard->addRow(SettingsRows::switchRow(
        new SettingText(QStringLiteral("Store sensitive content"),
            QStringLiteral("When off, Velmo skips copies that look like passwords, private keys, access tokens and "
                           "card numbers. Items marked private by password managers are always skipped.")),
        m_sensitive));
    column->addWidget(sensitiveCard);

    // 2. Screen sharing: X11 lets every client capture every window, so the switch only shows the stored choice.
    auto* sharingCard = new SettingCard;
    m_screenSharing = new VelmoSwitch(QString());
    // Disabled for good, so it has no click handler; refresh() still sets its position from the
    // model.
    m_screenSharing->setEnabled(false);
    m_screenSharingText = new SettingText(
        QStringLiteral("Hide from screen sharing and screenshots"), PlatformTexts::screenSharingDetail());
    // The long title wraps rather than widen the page.
    m_screenSharingText->title()->setWordWrap(true);
    sharingCard->addRow(SettingsRows::switchRow(m_screenSharingText, m_screenSharing));
    column->addWidget(sharingCard);

    // 3. Link previews.
    auto* linksCard = new SettingCard;
    m_linkPreviews = new VelmoSwitch(QString());
    connect(m_linkPreviews, &QAbstractButton::clicked, this,
        [&services](bool on) { services.prefs.shelf().setLinkPreviews(on); });
    linksCard->addRow(SettingsRows::switchRow(
        new SettingText(QStringLiteral("Link previews"),
            QStringLiteral("Show page titles and images on link cards. Velmo contacts the linked website once, "
                           "without cookies, and takes a quick snapshot of the page when it has no preview image. "
                           "Addresses on your local network are never contacted.")),
        m_linkPreviews));
    column->addWidget(linksCard);

    // 4. Ignored applications.
    m_ignoredCard = new SettingCard;
    m_ignoredCard->addRow(new SettingText(QStringLiteral("Ignored apps"),
        QStringLiteral("Velmo never saves copies made in these apps. Applies to future copies.")));
    // The rows and the button below them, 14 apart as the card's own rows are.
    m_ignoredRows = new SlidingRows(14);
    m_ignoredCard->addRow(m_ignoredRows);
    m_add = new PillButton(QStringLiteral("Add App…"), false, false);
    m_add->setIconSize(QSize(12, 12));
    // The plus is painted once into an image, in the ink colour that applies to this widget and at
    // the screen's pixel ratio, so that 12 points stay sharp on dense screens.
    m_add->setIcon(QIcon(QPixmap::fromImage(SymbolImages::symbolImage(
        QStringLiteral("plus"), 12, ViewAppearance::resolved(this, Colors::velmoInk()), devicePixelRatioF()))));
    connect(m_add, &QAbstractButton::clicked, this, &PrivacyPage::addApplication);
    auto* addLine = new QHBoxLayout;
    addLine->addWidget(m_add);
    addLine->addStretch(1);
    auto* addRow = new QWidget;
    addRow->setLayout(addLine);
    addLine->setContentsMargins(0, 0, 0, 0);
    // The button goes in as the list's end and not as a row, so rebuildRows() can replace the rows
    // without making it again.
    m_ignoredRows->addEnd(addRow);
    column->addWidget(m_ignoredCard);

    // 5. Where the history is kept.
    auto* storageCard = new SettingCard;
    storageCard->addRow(new SettingText(PlatformTexts::storedLocallyTitle(), PlatformTexts::storedLocallyDetail()));
    m_reveal = new PillButton(PlatformTexts::revealInFileManager(), false, false);
    connect(m_reveal, &QAbstractButton::clicked, this, &PrivacyPage::revealStorage);
    auto* revealRow = new QWidget;
    auto* revealLine = new QHBoxLayout(revealRow);
    revealLine->setContentsMargins(0, 0, 0, 0);
    revealLine->addWidget(m_reveal);
    revealLine->addStretch(1);
    storageCard->addRow(revealRow);
    column->addWidget(storageCard);

    // 6. Permissions.
    column->addSpacing(8);
    // Its colour is missing here because refresh() sets it, so it is looked up again with each
    // refresh.
    m_heading = new QLabel(QStringLiteral("Permissions"));
    m_heading->setFont(ThemeFonts::system(13, QFont::DemiBold));
    m_heading->setContentsMargins(4, 0, 0, 0);
    column->addWidget(m_heading);
    // 7. Any X client may read the clipboard: access is always allowed.
    auto* clipboardCard = new SettingCard;
    // The state is a constant: no signal is connected to it and refresh() leaves it alone.
    m_clipboard = new PermissionStatus(true);
    clipboardCard->addRow(privacyTrailingRow(
        new SettingText(QStringLiteral("Clipboard access"), PlatformTexts::clipboardAccessDetail()), m_clipboard));
    column->addWidget(clipboardCard);
    // 8. Key access: the X server's XTEST and RECORD; "Allow…" has the program explain what is missing.
    auto* accessibilityCard = new SettingCard;
    // Starts with what the window knows at this moment; later changes arrive through the
    // connection to accessibilityTrustedChanged further down.
    m_accessibility = new PermissionStatus(view.accessibilityTrusted());
    connect(m_accessibility, &PermissionStatus::allowRequested, this, [this] { m_view.requestAccessibility(); });
    accessibilityCard->addRow(privacyTrailingRow(
        new SettingText(QStringLiteral("Accessibility"), PlatformTexts::accessibilityDetail()), m_accessibility));
    column->addWidget(accessibilityCard);

    // 9. Small print.
    QLabel* footnote = SettingsView::footnote(QStringLiteral("No account. No analytics. No tracking."));
    // HexArgb writes the colour as #aarrggbb. The default name() would drop the alpha and show a
    // translucent grey as a solid one.
    footnote->setStyleSheet(QStringLiteral("color: %1;")
                                .arg(ViewAppearance::resolved(this, Colors::velmoTertiary()).name(QColor::HexArgb)));
    column->addWidget(footnote);

    // The ignored list has its own signal and slot, so that flipping a switch does not describe
    // all its rows again, and a changed list does not touch the switches.
    connect(&services.prefs, &Preferences::changed, this, &PrivacyPage::refresh);
    connect(&services.capture, &CaptureSwitch::excludedTextChanged, this, &PrivacyPage::rebuildRows);
    connect(&services.capture, &CaptureSwitch::hideFromScreenSharingChanged, this, &PrivacyPage::refresh);
    // Key access is the window's: it looks again every 1.5 s and after each request.
    connect(&view, &SettingsView::accessibilityTrustedChanged, m_accessibility, &PermissionStatus::setGranted);
    // The signals report changes only, so the first state has to be fetched by hand, after all the
    // widgets exist.
    rebuildRows();
    refresh();
}

// Copies the stored values into the controls. It may run as often as a signal asks: setChecked()
// does not emit `clicked`, so none of the write handlers run from here. The ignored applications
// are left to rebuildRows().
void PrivacyPage::refresh()
{
    auto& services = m_view.services();
    m_sensitive->setChecked(services.prefs.capture().storeSensitive());
    m_screenSharing->setChecked(services.capture.hideFromScreenSharing());
    m_linkPreviews->setChecked(services.prefs.shelf().linkPreviews());
    // In a demo the switch still shows the stored choice but cannot be changed.
    m_linkPreviews->setEnabled(!services.demo);
    m_heading->setStyleSheet(QStringLiteral("color: %1;")
                                 .arg(ViewAppearance::resolved(this, Colors::velmoSecondary()).name(QColor::HexArgb)));
}

// Turns the stored text into row descriptions, each with a key, a look and a function that makes
// the widget. Stored IDs A, B, A give the rows A and B, in the order in which they first appear.
// An empty list gives no rows and leaves the add button standing alone.
void PrivacyPage::rebuildRows()
{
    const QStringList ids = IgnoredApps::ids(m_view.services().capture.excludedText());
    // Fetched once and used for every name, instead of once per row.
    const QStringList folders = DesktopFiles::applicationFolders();
    QList<SlidingRows::Row> rows;
    QStringList seen;
    for (const QString& id : ids) {
        // A line stored twice shows once.
        if (seen.contains(id))
            continue;
        seen.append(id);
        const QString name = IgnoredApps::name(id, folders);
        // The ID is the key, which ignoredIDs() and removeButton() rely on; the name is the look.
        // The function holds copies, because `id` refers into a list that ends with this method.
        rows.append({ id, name, [this, id, name] { return ignoredRow(id, name); } });
    }
    m_ignoredRows->setRows(rows);
}

// Makes the widget for one ignored application: icon, name above ID, and the remove button. The
// object name given to the title is what ignoredNames() searches for, so the two must change
// together.
QWidget* PrivacyPage::ignoredRow(const QString& id, const QString& name)
{
    const QColor tertiary = ViewAppearance::resolved(this, Colors::velmoTertiary());
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("icon"));
    icon->setFixedSize(26, 26);
    icon->setAlignment(Qt::AlignCenter);
    // An ID without an icon gets a dashed outline of 22 points in the same 26 by 26 box, so the
    // names stay in line. The `placeholder` property records which of the two is shown.
    if (const auto found = ApplicationIcon(DesktopFiles::applicationFolders(), QString()).image(id)) {
        icon->setPixmap(found->pixmap(QSize(26, 26), devicePixelRatioF()));
        icon->setProperty("placeholder", false);
    } else {
        icon->setPixmap(QPixmap::fromImage(
            SymbolImages::symbolImage(QStringLiteral("app.dashed"), 22, tertiary, devicePixelRatioF())));
        icon->setProperty("placeholder", true);
    }
    line->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* title = new QLabel(name);
    title->setObjectName(QStringLiteral("name"));
    // A QLabel guesses the format by default, and a name that contains tags would be laid out as
    // rich text. Plain text shows it letter by letter; the same goes for the ID below.
    title->setTextFormat(Qt::PlainText);
    title->setFont(ThemeFonts::system(13, QFont::Medium));
    names->addWidget(title);
    auto* idLine = new QLabel(id);
    idLine->setTextFormat(Qt::PlainText);
    idLine->setFont(ThemeFonts::system(11));
    idLine->setStyleSheet(QStringLiteral("color: %1;").arg(tertiary.name(QColor::HexArgb)));
    names->addWidget(idLine);
    line->addLayout(names, 1);
    auto* remove = new RemoveButton(QStringLiteral("Stop ignoring ") + name, QStringLiteral("Stop ignoring"));
    // Holds the ID and not the row's position, so the button still means the same application
    // after rows above it have gone.
    connect(remove, &QAbstractButton::clicked, this, [this, id] { stopIgnoring(id); });
    line->addWidget(remove);
    return row;
}

RemoveButton* PrivacyPage::removeButton(const QString& id) const
{
    // keys() and rows() run in parallel, so the place of the ID in one is the place of its widget
    // in the other. An ID that is not shown gives -1 and so a null pointer.
    const int index = int(m_ignoredRows->keys().indexOf(id));
    return index < 0 ? nullptr : m_ignoredRows->rows().at(index)->findChild<RemoveButton*>();
}

QStringList PrivacyPage::ignoredIDs() const { return m_ignoredRows->keys(); }

QStringList PrivacyPage::ignoredNames() const
{
    QStringList names;
    // Searching by object name is needed because a row holds several labels: the icon and the ID
    // line are QLabels too.
    for (QWidget* row : m_ignoredRows->rows())
        names.append(row->findChild<QLabel*>(QStringLiteral("name"))->text());
    return names;
}

void PrivacyPage::stopIgnoring(const QString& id)
{
    CaptureSwitch& capture = m_view.services().capture;
    // Only the text changes here. The row goes when excludedTextChanged brings rebuildRows()
    // round, so the list never runs ahead of what is stored.
    capture.setExcludedText(IgnoredApps::without(capture.excludedText(), id));
}

// Searches the window's direct children instead of keeping a pointer, because the chooser may have
// been opened by an earlier instance of this page. The object name tells it from choosers opened
// for other purposes.
ApplicationChooser* PrivacyPage::appChooser() const
{
    // One that was answered and is on its way out does not count.
    for (auto* chooser :
        m_view.findChildren<ApplicationChooser*>(QStringLiteral("ignoreAppChooser"), Qt::FindDirectChildrenOnly))
        if (chooser->isVisible())
            return chooser;
    return nullptr;
}

bool PrivacyPage::ignoreApplication(const QString& id)
{
    return privacyIgnoreApplication(m_view.services().capture, id);
}

void PrivacyPage::addApplication()
{
    // One chooser at a time, also one opened from this section before it was left: it is brought forward.
    if (ApplicationChooser* open = appChooser()) {
        open->raise();
        open->activateWindow();
        return;
    }
    // The chooser belongs to the window, not the page: what it picks counts even after the section changed.
    CaptureSwitch* capture = &m_view.services().capture;
    // With the window as parent, the chooser is not destroyed along with this page.
    auto* chooser = new ApplicationChooser(QStringLiteral("Ignore App"), DesktopFiles::applicationFolders(), &m_view);
    // The window is also the context of the connection, and the handler holds the model's pointer
    // but not `this`, so it still works once the page is gone. A malformed ID changes nothing, and
    // the false result is dropped.
    connect(chooser, &ApplicationChooser::chosen, &m_view,
        [capture](const QString& id, const QString&) { privacyIgnoreApplication(*capture, id); });
    // The name that appChooser() looks for; without it, a second press would open a second
    // chooser.
    chooser->setObjectName(QStringLiteral("ignoreAppChooser"));
    chooser->setWindowTitle(PlatformTexts::ignoreAppChooserTitle());
    chooser->show();
}

// For a history file /a/b/items the answer is /a/b when that is a folder and /a otherwise. The
// parent is returned without a check of its own. No value means that the history has no file.
std::optional<QString> PrivacyPage::storageFolder() const
{
    const QString file = m_view.services().maintenance.historyFile();
    if (file.isEmpty())
        return std::nullopt;
    const QString folder = QFileInfo(file).absolutePath();
    if (QFileInfo(folder).isDir())
        return folder;
    return QFileInfo(folder).absolutePath();
}

void PrivacyPage::revealStorage()
{
    // The opener may be null, and there may be no folder; in both cases the press does nothing.
    DesktopOpener* opener = m_view.services().opener;
    if (const auto folder = storageFolder(); folder && opener)
        opener->reveal(*folder);
}

} // namespace velmo
