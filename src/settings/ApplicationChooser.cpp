/*
 * Lists the installed applications in a searchable window and reports the one the user confirms.
 * The constructor reads and sorts the entries, makes one row for each, and sends picture files to
 * a worker thread whose results come back by row number. That works because rows are never removed
 * or reordered later: filter() only hides them. The desktop ID travels in each item's UserRole,
 * from where shownIDs(), filter() and confirm() read it. Hidden rows still exist in the list, so
 * code that uses the current row must also check that it is shown.
 */
#include "settings/ApplicationChooser.h"

#include "app/services/ApplicationIcon.h"
#include "platform/DesktopFiles.h"
#include "platform/FutureReply.h"
#include "theme/SettingsPalette.h"
#include "theme/SymbolImages.h"

#include <QCollator>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace velmo {

QList<ApplicationChooser::Application> ApplicationChooser::installed(const QStringList& applicationFolders)
{
    QList<Application> applications;
    for (const DesktopFiles::Entry& entry : DesktopFiles::readAll(applicationFolders)) {
        if (entry.type != QLatin1String("Application") || entry.noDisplay || !DesktopFiles::isValidID(entry.id))
            continue;
        // An entry without a name is listed under its ID, so no row is blank and the sort below
        // still has something to compare.
        applications.append({ entry.id, entry.name.isEmpty() ? entry.id : entry.name, entry.icon });
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The ID breaks ties, which keeps the order stable between runs: "Files" and "files" compare
    // as equal here when case is ignored, and then the smaller ID comes first.
    std::sort(applications.begin(), applications.end(), [&collator](const Application& a, const Application& b) {
        const int byName = collator.compare(a.name, b.name);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    return applications;
}

ApplicationChooser::ApplicationChooser(const QString& prompt, const QStringList& applicationFolders, QWidget* parent)
    : QDialog(parent, Qt::Window)
    , m_applications(installed(applicationFolders))
{
    setWindowTitle(QStringLiteral("Applications"));
    // The window deletes itself once closed, so whoever opens it must not keep a plain pointer to
    // it beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(420, 480);
    auto* column = new QVBoxLayout(this);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(QStringLiteral("Search applications"));
    column->addWidget(m_search);
    m_list = new QListWidget;
    m_list->setIconSize(QSize(24, 24));
    m_list->setUniformItemSizes(true);
    const QIcon placeholder(QPixmap::fromImage(SymbolImages::symbolImage(
        QStringLiteral("app.dashed"), 24, palette().color(QPalette::PlaceholderText), devicePixelRatioF())));
    // Pictures that entries name by their path are decoded off the GUI thread, at the size shown; the rows show
    // the placeholder until then. Themed icons come from the theme at once.
    QList<QPair<int, QString>> pictureFiles;
    for (const Application& application : std::as_const(m_applications)) {
        auto* item = new QListWidgetItem(application.name, m_list);
        item->setData(Qt::UserRole, application.id);
        item->setToolTip(application.id);
        std::optional<QIcon> icon;
        // The item was added to the list by its constructor, so count() - 1 is its own row. A
        // relative or empty key is not a file path and is looked up at once.
        if (QFileInfo(application.icon).isAbsolute())
            pictureFiles.append({ m_list->count() - 1, application.icon });
        else
            icon = ApplicationIcon::fromKey(application.icon);
        item->setIcon(icon ? *icon : placeholder);
    }
    if (!pictureFiles.isEmpty()) {
        // Rounded up so that the picture is never smaller than the space it fills: 24 at a ratio
        // of 1.25 gives 30 pixels, and 26.4 at a ratio of 1.1 becomes 27.
        const int side = int(std::ceil(m_list->iconSize().width() * devicePixelRatioF()));
        // The worker gets copies and touches no widget. It returns QImage because QPixmap belongs
        // to the GUI thread, where the second function converts it. A file that cannot be decoded
        // is skipped and its row keeps the placeholder.
        whenReady(QtConcurrent::run([pictureFiles, side] {
            QList<QPair<int, QImage>> pictures;
            for (const auto& [row, path] : pictureFiles) {
                if (auto image = ApplicationIcon::fileImage(path, side))
                    pictures.append({ row, std::move(*image) });
            }
            return pictures;
        }),
            this, [this](const QList<QPair<int, QImage>>& pictures) {
                for (const auto& [row, image] : pictures) {
                    if (QListWidgetItem* item = m_list->item(row))
                        item->setIcon(QIcon(QPixmap::fromImage(image)));
                }
                // Sent even when no file could be decoded, but not at all when no entry names a
                // file by its path.
                Q_EMIT iconsLoaded();
            });
    }
    column->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox;
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // An auto-default button takes over the Return key when it gets the focus; switched off,
    // Return stays with the confirming button.
    cancel->setAutoDefault(false);
    m_choose = buttons->addButton(prompt, QDialogButtonBox::AcceptRole);
    m_choose->setDefault(true);
    m_choose->setEnabled(false);
    column->addWidget(buttons);

    connect(m_search, &QLineEdit::textChanged, this, &ApplicationChooser::filter);
    connect(m_list, &QListWidget::currentItemChanged, this,
        [this](QListWidgetItem* current) { m_choose->setEnabled(current && !current->isHidden()); });
    connect(m_list, &QListWidget::itemActivated, this, [this] { confirm(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &ApplicationChooser::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_search->setFocus();
}

QStringList ApplicationChooser::shownIDs() const
{
    QStringList ids;
    for (int i = 0; i < m_list->count(); ++i)
        if (!m_list->item(i)->isHidden())
            ids.append(m_list->item(i)->data(Qt::UserRole).toString());
    return ids;
}

void ApplicationChooser::filter(const QString& text)
{
    const QString wanted = text.trimmed();
    QListWidgetItem* firstShown = nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        // The ID is searched too, so typing part of a desktop ID finds an application whose shown
        // name does not contain it.
        const bool shown = wanted.isEmpty() || item->text().contains(wanted, Qt::CaseInsensitive)
            || item->data(Qt::UserRole).toString().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !firstShown)
            firstShown = item;
    }
    // The selection never rests on a row the search hid.
    QListWidgetItem* current = m_list->currentItem();
    // A current row that is still shown is kept. Otherwise the first match is taken, so Return can
    // confirm it right after typing; with no match firstShown is null and the selection is
    // cleared. An empty search selects nothing by itself.
    if (!current || current->isHidden())
        m_list->setCurrentItem(wanted.isEmpty() ? nullptr : firstShown);
    // currentItemChanged is sent only when the current row changes, so the button is also set here
    // after the rows were hidden or shown.
    m_choose->setEnabled(m_list->currentItem() && !m_list->currentItem()->isHidden());
}

void ApplicationChooser::confirm()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || item->isHidden())
        return;
    const QString id = item->data(Qt::UserRole).toString();
    const QString name = item->text();
    // A row's activation and the default button both lead here, and one press of Return can
    // trigger both. exchange() returns the old value: false lets the first call go on, true stops
    // the later ones.
    if (std::exchange(m_answered, true))
        return;
    // The ID and name were copied before closing. Deletion on close is deferred to the event loop,
    // so the object still exists when chosen() is emitted.
    accept();
    Q_EMIT chosen(id, name);
}

} // namespace velmo
