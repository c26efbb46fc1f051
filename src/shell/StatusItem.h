#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QSystemTrayIcon;

namespace velmo {

// The program's icon in the desktop's tray (a StatusNotifierItem where the desktop has a watcher): a left
// or right click asks for the application menu beside it. Without a tray the program runs on and answers
// its hot key. GUI thread.
class StatusItem final : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(QObject* parent = nullptr);
    ~StatusItem() override;

    void setToolTip(const QString& text);
    void setVisible(bool visible);
    bool isVisible() const;
    // Whether the desktop shows tray icons at all.
    static bool trayAvailable();

Q_SIGNALS:
    // A click on the icon; `anchor` is the icon's place on the screen (empty when the tray does not say).
    void clicked(const QRect& anchor);

private:
    QSystemTrayIcon* m_tray;
};

} // namespace velmo
