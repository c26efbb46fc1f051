#pragma once

#include <QAccessibleWidget>

namespace velmo {

// What assistive technology sees of the program's own top-level windows (the shelf, the bubble, the settings
// window, the guide, ...): a frame named by the window's title, as a screen reader expects a window to be, not
// the unnamed filler a plain widget would be. Dialogs and menus keep what Qt makes of them. GUI thread.
class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window);

    QString text(QAccessible::Text t) const override;

    // The factory for QAccessible::installFactory: an interface for a titled top-level window of the program,
    // none for anything else.
    static QAccessibleInterface* factory(const QString& className, QObject* object);
    // Installs the factory once; called before the first window is shown.
    static void install();
};

} // namespace velmo
