#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace velmo {

class AnchoredPanel;

// One missing permission as the panel shows it: its heading, its button's symbol, where the user allows it,
// whether it is the trust to watch and post keys, the features that wait for it, and what asks for it (which
// may close the program's windows).
struct PermissionPanelSection {
    QString title;
    QString symbol;
    QString location;
    bool keyAccess = false;
    QStringList features;
    std::function<void()> request;
};

// The popover that lists each missing permission with the features that need it and a button that asks
// for it. It shows what was missing when it opened; the owners notice a grant by checking again. GUI thread.
class PermissionPanel final : public QObject {
    Q_OBJECT
public:
    explicit PermissionPanel(QObject* parent = nullptr);
    ~PermissionPanel() override;

    AnchoredPanel* panel() const { return m_panel; }

    // Shows the panel above the anchor, or closes it when open. An empty list shows nothing.
    void show(const QList<PermissionPanelSection>& missing, QWidget* anchor);
    // The features joined for a sentence: "this feature", "a", "a and b", "a, b and c".
    static QString list(const QStringList& features);
    // The sentence under a permission's heading.
    static QString sectionText(const PermissionPanelSection& section);

    // The content shown now, for inspection.
    QWidget* content() const { return m_content; }

private:
    AnchoredPanel* m_panel;
    QPointer<QWidget> m_content;
};

} // namespace velmo
