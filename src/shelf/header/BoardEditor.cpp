/*
 * Builds the popover's contents anew for each opening and turns clicks and keys into a name and a
 * colour for the owner's save action. show() keeps the action and the starting colour, fills the
 * field, then runs build() and choose() before the panel opens. commit() copies the result, closes
 * the panel and calls the action; closing by other ways only drops it. A single name field moves
 * from one content widget to the next, while the title, swatches and buttons are replaced. The
 * chosen colour and the swatch the keys are on are kept apart, so a click can change the first
 * without moving the second.
 */
#include "shelf/header/BoardEditor.h"

#include "shelf/header/BoardSwatch.h"
#include "theme/AnchoredPanel.h"
#include "theme/BoardPalette.h"
#include "theme/Colors.h"
#include "theme/EditorKeys.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace velmo {

BoardEditor::BoardEditor(QObject* parent)
    : QObject(parent)
    , m_popover(new AnchoredPanel(this))
    , m_field(new QLineEdit)
{
    m_field->setPlaceholderText(QStringLiteral("Name"));
    m_field->setFont(ThemeFonts::system(13));
    m_field->setAccessibleName(QStringLiteral("Pinboard name"));
    connect(m_field, &QLineEdit::returnPressed, this, &BoardEditor::commit);

    connect(m_popover, &AnchoredPanel::closed, this, [this] {
        m_onSave = nullptr; // a closed editor keeps nothing of its last owner
        Q_EMIT closed();
    });
    m_popover->setKeys(this);
}

BoardEditor::~BoardEditor()
{
    delete m_content; // holds the field once shown
    // The QPointer is null by now if the content took the field with it. A field that was never
    // shown has no parent and is freed here.
    delete m_field;
}

bool BoardEditor::isOpen() const { return m_popover->isOpen() && !m_popover->isClosing(); }

void BoardEditor::close() { m_popover->close(); }

void BoardEditor::show(QWidget* anchor, const std::optional<Board>& board, int suggestedColor, SaveAction onSave)
{
    // A panel that is still closing does not count as open, so asking again during that time goes
    // on to open the editor.
    if (isOpen()) {
        m_popover->close();
        return;
    }
    m_onSave = std::move(onSave);
    // Stored indexes may be anything; the editor shows and saves the palette colour they stand for.
    m_color = Board::paletteIndex(board ? board->color : suggestedColor);

    // The field sits in the old content until build() moves it. Deleting that content earlier
    // would destroy the field as well, so it is held here and released only after the new one is
    // in place.
    QPointer<QWidget> old = m_content;
    m_field->setText(board ? board->name : QString());
    build(board.has_value());
    // Has to follow build(), as it marks the swatches just made. No animation: the editor appears
    // with its colour already chosen.
    choose(m_color, false);
    m_popover->show(m_content, anchor, AnchoredPanel::Edge::Above);
    if (!m_popover->isOpen())
        m_onSave = nullptr; // no shown window to open next to
    if (old && old != m_content)
        old->deleteLater();
    m_field->setFocus();
    m_field->end(false);
    // Set directly and not through setKeyed(): the new swatches start without a focus ring, and
    // the field is announced just below.
    m_keyed = -1;
    announceEditorFocus(m_field);
}

void BoardEditor::build(bool editing)
{
    constexpr int h = 168;
    auto* content = new QWidget;
    const qreal s = ThemeFonts::pointScale();
    content->setFixedSize(qRound(268 * s), qRound(h * s));
    // The layout in points, rows given from the bottom edge.
    auto place = [s](QWidget* w, qreal x, qreal y, qreal width, qreal height) {
        // Turns a distance from the bottom into Qt's distance from the top, then scales. The title
        // at y 136 with height 18 gets the top 168 - 136 - 18 = 14.
        w->setGeometry(QRectF(x * s, (h - y - height) * s, width * s, height * s).toRect());
    };

    m_title = new ThemeLabel(editing ? QStringLiteral("Edit Pinboard") : QStringLiteral("New Pinboard"),
        ThemeFonts::system(13, QFont::DemiBold), Colors::velmoInk(), content);
    place(m_title, 16, 136, 236, 18);

    m_field->setParent(content);
    place(m_field, 16, 98, 236, 26);
    // setParent() hides a widget, so the field has to be shown again after each move.
    m_field->show();

    // The old pointers belong to the content being replaced and must not be reached by choose() or
    // setKeyed().
    m_swatches.clear();
    for (int i = 0; i < Board::paletteSize; ++i) {
        auto* swatch = new BoardSwatch(BoardPalette::color(i), content);
        connect(swatch, &BoardSwatch::clicked, this, [this, i] { choose(i, true); });
        swatch->setAccessibleName(QStringLiteral("Colour ") + QString::number(i + 1));
        // A step of 26.5 leaves 4.5 points between swatches 22 wide; the third one (i = 2) starts
        // at 16 + 53 = 69.
        place(swatch, 16 + 26.5 * i, 62, 22, 22);
        m_swatches.append(swatch);
    }

    m_cancel = new VelmoButton(QStringLiteral("Cancel"), std::nullopt, VelmoButton::Style::Pill, content);
    m_cancel->setFont(ThemeFonts::system(12, QFont::DemiBold));
    place(m_cancel, 88, 16, 72, 28);
    connect(m_cancel, &VelmoButton::clicked, this, [this] { m_popover->close(); });
    m_commit = new VelmoButton(editing ? QStringLiteral("Save") : QStringLiteral("Create"), std::nullopt,
        VelmoButton::Style::Primary, content);
    m_commit->setFont(ThemeFonts::system(12, QFont::DemiBold));
    place(m_commit, 168, 16, 84, 28);
    connect(m_commit, &VelmoButton::clicked, this, [this] { commit(); });
    m_content = content;
}

// Every swatch is told, so the earlier choice is cleared in the same pass. The keys stay where
// they are; only setKeyed() moves them.
void BoardEditor::choose(int index, bool animated)
{
    m_color = index;
    for (int i = 0; i < m_swatches.size(); ++i)
        m_swatches[i]->setChosen(i == index, animated);
}

void BoardEditor::commit()
{
    // A second Return or click while the panel is going away stops here, so the action is not run
    // twice for one opening.
    if (!m_popover->isOpen() || m_popover->isClosing())
        return;
    // Taken first: the handler may open another popover, and closing drops it.
    const SaveAction save = m_onSave;
    const QString name = m_field->text();
    const int color = m_color;
    m_popover->close();
    if (save)
        save(name, color);
}

void BoardEditor::setKeyed(int index)
{
    // An index outside the swatches becomes -1, which puts the keys on the name field.
    m_keyed = index >= 0 && index < m_swatches.size() ? index : -1;
    for (int i = 0; i < m_swatches.size(); ++i)
        m_swatches[i]->setKeyed(i == m_keyed);
    announceEditorFocus(m_keyed >= 0 ? static_cast<QWidget*>(m_swatches[m_keyed]) : m_field.data());
}

bool BoardEditor::handleCommand(QKeyEvent* event)
{
    // m_forwarding is shared with routeEditorKey() below; while it is true, a key that arrives
    // here is left alone and not routed a second time.
    if (m_forwarding || !m_field || !isOpen())
        return false;
    // Releases are claimed like presses but change nothing, so one keystroke acts once and neither
    // half of it reaches the field.
    const bool press = event->type() == QEvent::KeyPress;
    const int key = event->key();
    // Two stops, as a radio group is one: the name, and the colours on the chosen one.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (press && !m_swatches.isEmpty())
            setKeyed(m_keyed >= 0 ? -1 : m_color);
        return true;
    }
    if (m_keyed >= 0 && !m_swatches.isEmpty()) {
        const int step = key == Qt::Key_Left || key == Qt::Key_Up ? -1
            : key == Qt::Key_Right || key == Qt::Key_Down         ? 1
                                                                  : 0;
        // Space is used up without effect while the keys are on a colour; otherwise it would be
        // routed on as a key for the name.
        if (step != 0 || key == Qt::Key_Space) {
            if (press && step != 0) {
                const int count = int(m_swatches.size());
                // Adding the count keeps the sum from going negative: with 8 swatches, Left on the
                // first gives (0 - 1 + 8) % 8 = 7, the last, and Right on the last gives 0.
                choose((m_keyed + step + count) % count, true);
                setKeyed(m_color);
            }
            return true;
        }
    }
    return routeEditorKey(
        event, m_field, m_forwarding, [this] { commit(); }, [this] { m_popover->close(); });
}

} // namespace velmo
