#pragma once

#include <QWidget>

namespace velmo {

// A view that shows one keycap at its own size in its top-left corner, named by its key for assistive
// technology. GUI thread.
class KeycapView final : public QWidget {
    Q_OBJECT
public:
    explicit KeycapView(const QString& text, QWidget* parent = nullptr);

    // What assistive technology reads for a keycap's text: its glyphs as key names ("Ctrl+↵" is "Ctrl+Return").
    static QString spokenName(const QString& text);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
};

} // namespace velmo
