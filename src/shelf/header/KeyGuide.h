#pragma once

#include "app/prefs/ShortcutAction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace velmo {

// The keyboard guide of a bottom or top shelf: a clipping container, left of the keyboard button, holding a
// row of hint groups (keycaps and a short label) aligned to its right end, so that widening the container
// uncovers them from right to left. The keycaps follow the user's key bindings and whether direct paste is in
// force; the row is rebuilt only when either changes. GUI thread.
class KeyGuide final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal guideWidth READ guideWidth WRITE setGuideWidth)
public:
    struct Group {
        QStringList keys;
        QString label;
        bool operator==(const Group&) const = default;
    };
    // The display text of an action's binding (the user's, else the default).
    using Binding = std::function<QString(ShortcutAction)>;

    static constexpr int kHeight = 28;
    static constexpr int kGroupSpacing = 14;

    // The groups shown for these bindings: browse, copy or paste, copy (only while direct paste is in force),
    // preview, the card's actions, select, close.
    static QList<Group> groups(const Binding& binding, bool directPaste);
    // What the groups are built from: direct paste, then every binding's display text in action order.
    static QString signature(const Binding& binding, bool directPaste);

    explicit KeyGuide(QWidget* parent = nullptr);

    // Rebuilds the hints when their signature changed; an open guide takes the new width at once. Returns
    // whether anything was rebuilt.
    bool rebuild(const Binding& binding, bool directPaste);
    const QString& hintsSignature() const { return m_signature; }
    const QList<Group>& shownGroups() const { return m_groups; }
    QWidget* hints() const { return m_hints; }

    // Opens (to the hints' width) or closes (to zero width) the guide, sliding unless `animated` is false or
    // the user asked for reduced motion.
    void setShown(bool show, bool animated);
    bool isShown() const { return m_shown; }
    // The width the open guide takes: the hints' fitting width and a margin.
    int openWidth() const;
    // The widest the guide may be within `room` and show only whole groups: the last groups that fit, the first
    // ones giving way (0 when not even the last fits).
    int wholeGroupsWidth(int room) const;
    // The width of the guide showing its last group alone: the least an open guide takes.
    int leastWidth() const;
    // The width now (animated).
    qreal guideWidth() const { return m_width; }
    void setGuideWidth(qreal width);

    QSize sizeHint() const override { return { int(m_width), kHeight }; }

Q_SIGNALS:
    // The width changed: the owner places the container again.
    void guideWidthChanged(qreal width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeHints();
    // Only what lies within the guide shows, to the eye and to a screen reader: a closed guide shows nothing.
    void showUncovered();

    QWidget* m_hints;
    QString m_signature;
    QList<Group> m_groups;
    bool m_shown = false;
    qreal m_width = 0;
};

} // namespace velmo
