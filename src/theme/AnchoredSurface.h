#pragma once

#include <QPointer>
#include <QWidget>

namespace velmo {

// The popover's window and surface: a frameless tool window that shows without activating, painting a
// rounded (radius 12) tint in the card colour with a 0.5 hairline border and holding the caller's content.
// GUI thread.
class AnchoredSurface final : public QWidget {
    Q_OBJECT
public:
    AnchoredSurface();

    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    QColor tintColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateMask();

    QPointer<QWidget> m_content;
};

} // namespace velmo
