#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmo {

// Lets the user pick an installed application from the desktop entries of the applications folders (name,
// icon, desktop ID), narrowed by a search field. A free-standing window that does not block its owner; chosen()
// is emitted once, on the confirming button or a double click, with the desktop ID and the name. The
// entries are read as data: nothing of them is ever run. GUI thread.
class ApplicationChooser final : public QDialog {
    Q_OBJECT
public:
    struct Application {
        QString id;
        QString name;
        QString icon; // the entry's Icon key
    };
    // The applications of the folders that menus list (Type=Application, not NoDisplay), each ID once (earlier
    // folders win), with an ID that can name a desktop file; sorted by name, then ID.
    static QList<Application> installed(const QStringList& applicationFolders);

    // `prompt` is the confirming button's title.
    ApplicationChooser(const QString& prompt, const QStringList& applicationFolders, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QPushButton* chooseButton() const { return m_choose; }
    // The IDs of the rows the search leaves shown, in order.
    QStringList shownIDs() const;

Q_SIGNALS:
    // The user confirmed an application (once; the window closes).
    void chosen(const QString& id, const QString& name);
    // The pictures entries name by their path are decoded and shown.
    void iconsLoaded();

private:
    void filter(const QString& text);
    void confirm();

    QList<Application> m_applications;
    bool m_answered = false;
    QLineEdit* m_search;
    QListWidget* m_list;
    QPushButton* m_choose;
};

} // namespace velmo
