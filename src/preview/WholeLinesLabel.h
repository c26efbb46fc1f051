#pragma once

#include <QObject>

class QLabel;

namespace velmo {

// Keeps a word-wrapped label to whole lines when its layout gives it less height than its text needs: what lies
// below the last whole line is masked away rather than shown as half a line (at least the first line shows). It
// follows the label's size and font; the label owns it. GUI thread.
class WholeLinesLabel final : public QObject {
    Q_OBJECT
public:
    static void keep(QLabel* label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WholeLinesLabel(QLabel* label);
    void clip();

    QLabel* m_label;
};

} // namespace velmo
