#pragma once

#include "app/permissions/PermissionSummary.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace velmo {

class AccessibilityTrust;
class AnchoredPanel;

// The popover that lists each missing permission with the features that need it and a button that asks
// for it. It shows what was missing when it opened; the owners notice a grant by checking again. GUI thread.
class PermissionPanel final : public QObject {
    Q_OBJECT
public:
    explicit PermissionPanel(AccessibilityTrust& trust, QObject* parent = nullptr);
    ~PermissionPanel() override;

    AnchoredPanel* panel() const { return m_panel; }

    // Shows the panel above the anchor, or closes it when open. An empty list shows nothing.
    void show(const QList<PermissionSummary::Entry>& missing, QWidget* anchor);
    // The features joined for a sentence: "this feature", "a", "a and b", "a, b and c".
    static QString list(const QStringList& features);
    // The sentence under a permission's heading.
    static QString sectionText(const VelmoPermission& permission, const QStringList& features);

    // The content shown now, for inspection.
    QWidget* content() const { return m_content; }

private:
    AccessibilityTrust& m_trust;
    AnchoredPanel* m_panel;
    QPointer<QWidget> m_content;
};

} // namespace velmo
