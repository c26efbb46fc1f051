#pragma once

#include <QLabel>

namespace velmo {

// A one-line label that cuts its text at the end with an ellipsis when it does not fit; the whole text
// stays its tool tip. GUI thread.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
    const QString& fullText() const { return m_full; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_full;
};

} // namespace velmo
