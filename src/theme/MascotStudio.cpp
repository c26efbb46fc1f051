/*
 * A fixed-size window for trying out the mascot's states by hand. One table supplies the buttons,
 * their states and the captions. A click goes to play, which sets the caption and then either
 * changes the mascot's resting state or triggers a passing response. The label colours are
 * resolved into palettes by restyle, which runs at the end of construction and again after a
 * palette change.
 */
#include "theme/MascotStudio.h"

#include "theme/Colors.h"
#include "theme/MascotView.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoButton.h"
#include "theme/ViewAppearance.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace velmo {

namespace {
    constexpr int kWidth = 620;
    constexpr int kHeight = 490;

    // Frames below are given from the bottom edge up; Qt counts from the top.
    QRect fromBottom(int x, int y, int w, int h) { return QRect(x, kHeight - y - h, w, h); }

    struct Entry {
        const char* title;
        MascotState state;
        const char* caption;
    };
    // The order here is the order on screen, four to a row. play finds captions by state, so a
    // state should appear only once. The last caption matches the text the window opens with.
    const Entry kEntries[] = {
        { "Hover", MascotState::blink, "A small nod to acknowledge you." },
        { "Press", MascotState::pressed, "A small press, with no delay." },
        { "Captured", MascotState::captured, "The chevron drops into the pocket: saved." },
        { "Copied", MascotState::copied, "The clipboard is ready." },
        { "Paste", MascotState::pasting, "The chevron lifts to acknowledge a paste." },
        { "Pause", MascotState::paused, "History is paused." },
        { "Attention", MascotState::attention, "Something needs attention." },
        { "Reset", MascotState::idle, "Ready when you are." },
    };
} // namespace

MascotStudio::MascotStudio(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Meet Velmo"));
    setFixedSize(kWidth, kHeight);
    // Closing only hides the window, so the same object can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_headline = new QLabel(QStringLiteral("Say hello to Velmo"), this);
    m_headline->setFont(ThemeFonts::system(23, QFont::DemiBold));
    m_headline->setAlignment(Qt::AlignCenter);
    m_headline->setGeometry(fromBottom(30, 424, 560, 32));

    m_mascot = new MascotView(this);
    m_mascot->setGeometry(fromBottom(220, 204, 180, 180));

    m_caption = new QLabel(QStringLiteral("Ready when you are."), this);
    m_caption->setFont(ThemeFonts::system(14));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setGeometry(fromBottom(30, 161, 560, 24));

    for (int i = 0; i < int(std::size(kEntries)); ++i) {
        const Entry& e = kEntries[i];
        auto* b = new VelmoButton(QString::fromLatin1(e.title), std::nullopt, VelmoButton::Style::Pill, this);
        // Index 5 is column 1, row 1: x = 54 + 132 = 186 and y = 111 - 42 = 69 from the bottom,
        // which fromBottom turns into 490 - 69 - 32 = 389 from the top. The last column ends at
        // 566, leaving the same margin of 54 as on the left.
        b->setGeometry(fromBottom(54 + 132 * (i % 4), 111 - 42 * (i / 4), 116, 32));
        // Captured by value, since the click comes long after this loop has ended.
        const MascotState state = e.state;
        connect(b, &VelmoButton::clicked, this, [this, state] { play(state); });
        m_buttons.append(b);
    }

    m_reduceMotion = new QCheckBox(QStringLiteral("Reduce Motion"), this);
    m_reduceMotion->setGeometry(fromBottom(245, 22, 140, 24));
    connect(m_reduceMotion, &QCheckBox::toggled, this, [this](bool on) {
        m_mascot->setReduceMotionForPreview(on);
        m_mascot->reset();
    });

    // Centres in the area that panels and docks leave free. Without a screen the position is left
    // to the window system.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    restyle();
}

// Matches the whole title, case included, and returns null when no button has it.
VelmoButton* MascotStudio::button(const QString& title) const
{
    for (auto* b : m_buttons)
        if (b->text() == title)
            return b;
    return nullptr;
}

void MascotStudio::play(MascotState state)
{
    for (const Entry& e : kEntries)
        if (e.state == state)
            m_caption->setText(QString::fromLatin1(e.caption));
    // A resting state is one the mascot stays in, so it is stored first and reset then follows.
    // Other states are passed to respond.
    if (MascotStates::isResting(state)) {
        m_mascot->setRestingState(state);
        m_mascot->reset();
        return;
    }
    // If an earlier click left another resting state, the mascot goes back to idle first, so that
    // the response starts from idle and not from that state.
    if (m_mascot->restingState() != MascotState::idle) {
        m_mascot->setRestingState(MascotState::idle);
        m_mascot->reset();
    }
    m_mascot->respond(state);
}

void MascotStudio::closeEvent(QCloseEvent* event)
{
    // Ends whatever the mascot was showing, since the window outlives its closing.
    m_mascot->reset();
    QWidget::closeEvent(event);
}

void MascotStudio::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ViewAppearance::resolved(this, Colors::velmoCanvas()));
}

void MascotStudio::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// The labels hold colours already resolved for one appearance, so they must be worked out again
// when it changes. Setting a label's palette notifies the label and not this window, so
// changeEvent isn't entered again.
void MascotStudio::restyle()
{
    QPalette ink = m_headline->palette();
    ink.setColor(QPalette::WindowText, ViewAppearance::resolved(this, Colors::velmoInk()));
    m_headline->setPalette(ink);
    QPalette secondary = m_caption->palette();
    secondary.setColor(QPalette::WindowText, ViewAppearance::resolved(this, Colors::velmoSecondary()));
    m_caption->setPalette(secondary);
    update();
}

} // namespace velmo
