/*
 * Runs the sheet on which a board is styled, previewed and sent. The controls are built once;
 * after that a choice changes the board's options or the format and calls refresh(), which marks
 * the controls, rewrites the texts and schedules a preview. Previews and payloads are made by an
 * executor from copies of the board and answered through promises: a generation number discards
 * outdated previews, and m_sending admits one payload at a time. A finished payload leaves as a
 * signal, pasteReady or copyReady, and what happens to it then is up to the receiver.
 */
#include "moodboard/MoodboardView.h"

#include "moodboard/MoodboardExport.h"
#include "moodboard/MoodboardPainter.h"
#include "moodboard/MoodboardPreview.h"
#include "moodboard/MoodboardStyle.h"
#include "moodboard/SwatchButton.h"
#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"
#include "platform/SettingsStore.h"
#include "theme/ChoiceGroup.h"
#include "theme/Colors.h"
#include "theme/MascotView.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPromise>
#include <QTextLayout>
#include <QThreadPool>
#include <QWindow>
#include <atomic>
#include <cmath>
#include <memory>

namespace velmo {

namespace {

    constexpr double kMoodboardColumnWidth = 214;

    // The one worker all sheets render on, one render at a time in the order submitted. It belongs to the
    // application, whose end joins its thread: an idle thread that expires as the process exits is one still ending
    // while the exit handlers run.
    QThreadPool& moodboardRenderQueue()
    {
        // The QPointer turns null when the application deletes the pool, so a later call makes a
        // new pool instead of using a dead pointer. The check takes no lock, so calls belong on
        // the GUI thread.
        static QPointer<QThreadPool> pool;
        if (!pool) {
            QCoreApplication* app = QCoreApplication::instance();
            pool = new QThreadPool(app);
            pool->setObjectName(QStringLiteral("velmo-moodboard"));
            pool->setMaxThreadCount(1);
            pool->setExpiryTimeout(2000);
            // A render still running when the program quits ends before the application goes.
            if (app)
                QObject::connect(app, &QCoreApplication::aboutToQuit, pool, [p = pool.data()] {
                    // Jobs not yet begun are dropped first, so the wait covers at most the one
                    // that is running.
                    p->clear();
                    p->waitForDone();
                });
        }
        return *pool;
    }

    ThemeLabel* moodboardLabel(
        const QString& text, const QFont& font, const AdaptiveColor& color, QWidget* parent, const QRect& frame)
    {
        auto* label = new ThemeLabel(text, font, color, parent);
        label->setGeometry(frame);
        return label;
    }

    // The sheet is laid out in points of text: on a screen that sets text larger than one pixel a point, every
    // place and size grows with it.
    QRect moodboardPoints(double x, double y, double w, double h)
    {
        // Edges are rounded, not sizes, so that neighbours still meet after scaling. At 1.25, x 10
        // and width 25 give the edges 13 and 44, and a box starting at 35 starts at 44 too;
        // rounding the width by itself could leave a gap or an overlap.
        const double s = ThemeFonts::pointScale();
        const int left = int(std::round(x * s));
        const int top = int(std::round(y * s));
        return QRect(left, top, int(std::round((x + w) * s)) - left, int(std::round((y + h) * s)) - top);
    }

    // The text wrapped at words into the lines of `width` that `height` holds (at least one), the last cut with
    // an ellipsis only when the text needs more.
    QString moodboardLines(const QString& text, const QFont& font, int width, int height)
    {
        const QFontMetrics metrics(font);
        // A height of 40 with a line spacing of 14 holds two lines. Both floors of 1 matter: one
        // avoids a division by zero, the other keeps a line when the height is too small for any.
        const int most = std::max(1, height / std::max(1, metrics.lineSpacing()));
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<std::pair<int, int>> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append({ line.textStart(), line.textLength() });
        }
        layout.endLayout();
        // Text that fits goes back without breaks, so the label has to wrap it itself; build()
        // turns word wrap on for that.
        if (lines.size() <= most)
            return text;
        QStringList shown;
        for (int i = 0; i < most; ++i) {
            const bool last = i == most - 1;
            // The last line takes the whole rest of the text, not just its own range. Being too
            // wide, that rest is what makes elidedText() cut it and add the ellipsis.
            const QString part
                = last ? text.mid(lines[i].first).trimmed() : text.mid(lines[i].first, lines[i].second).trimmed();
            shown.append(last ? metrics.elidedText(part, Qt::ElideRight, width) : part);
        }
        return shown.join(QLatin1Char('\n'));
    }

    QString moodboardDescription(MoodboardFormat format)
    {
        // Without a default case a compiler can warn when a format is added; the return below
        // serves values outside the enumeration.
        switch (format) {
        case MoodboardFormat::image:
            return QStringLiteral("One sharp image, for any app");
        case MoodboardFormat::pdf:
            return PlatformTexts::moodboardPdfDescription();
        case MoodboardFormat::layers:
            return PlatformTexts::moodboardLayersDescription();
        }
        return {};
    }

} // namespace

// The order of the body matters: fonts are prepared before a worker can ask for them, the size is
// set before build() reads it, and refresh() comes last because it writes to the controls that
// build() makes. The settings store and the scheduler are not owned and must outlive the view.
MoodboardView::MoodboardView(
    Setup setup, SettingsStore& defaults, Scheduler& scheduler, QWidget* parent, RenderExecutor executor)
    : QWidget(parent)
    , m_board(std::move(setup.board))
    , m_format(setup.format)
    , m_recommended(setup.recommended)
    , m_targetName(std::move(setup.targetName))
    , m_pastes(setup.pastes)
    , m_defaults(defaults)
    , m_scheduler(scheduler)
    , m_executor(std::move(executor))
{
    MoodboardStyle::prepareFonts();
    // Without an executor from the caller, jobs go to the shared thread, where renders and
    // payloads of every sheet using it queue behind one another.
    if (!m_executor)
        m_executor = [](std::function<void()> job) { moodboardRenderQueue().start(std::move(job)); };
    // The sheet's controls take the keyboard; the sheet itself is no stop of Tab.
    setFocusPolicy(Qt::ClickFocus);
    resize(setup.size);
    build();
    refresh();
}

MoodboardView::~MoodboardView()
{
    // Withdraws a render still waiting for its delay. One already handed to the executor works on
    // its own copy of the board and does not read the view.
    if (m_renderTask)
        m_scheduler.cancel(m_renderTask);
}

// Divides the column evenly with gaps of 4: two titles get 105 points each, three get 68.67. The
// buttons come back in the order of the titles, which callers rely on to pair them with their
// values by index; the view owns them as their parent.
QList<VelmoButton*> MoodboardView::segmentRow(const QStringList& titles, int y, const std::function<void(int)>& action)
{
    const double x0 = width() / ThemeFonts::pointScale() - 234;
    const int n = int(titles.size());
    const double segment = (kMoodboardColumnWidth - 4.0 * (n - 1)) / n;
    QList<VelmoButton*> buttons;
    for (int i = 0; i < n; ++i) {
        auto* button = new VelmoButton(titles[i], std::nullopt, VelmoButton::Style::Pill, this);
        button->setFont(ThemeFonts::system(11.5, QFont::Medium));
        button->setGeometry(moodboardPoints(x0 + i * (segment + 4), y, segment, 26));
        // `action` is copied into the connection because the reference is to a caller's temporary
        // that is gone before any click.
        connect(button, &VelmoButton::clicked, this, [this, action, i] { action(i); });
        buttons.append(button);
    }
    return buttons;
}

void MoodboardView::build()
{
    // Widget sizes are in pixels, so they are divided back into points before moodboardPoints()
    // scales them again. The column starts 234 from the right edge: 214 of width and a margin of
    // 20.
    const double W = width() / ThemeFonts::pointScale();
    const double H = height() / ThemeFonts::pointScale();
    const double x0 = W - 234;
    m_preview = new MoodboardPreview(this);
    // The 258 taken off are the column's 234, the left margin of 14 and a gap of 10. The floors
    // keep the size positive on a very small sheet.
    m_preview->setGeometry(moodboardPoints(14, 14, std::max(W - 258, 1.0), std::max(H - 28, 1.0)));
    // Handed over as a function, so a file is encoded only on request and with the board and
    // format in force at that moment.
    m_preview->files = [this]() -> std::optional<QUrl> { return exportFile(); };

    auto* mascot = new MascotView(this);
    mascot->setGeometry(moodboardPoints(x0 + 5, 21, 20, 20));
    moodboardLabel(QStringLiteral("Moodboard"), ThemeFonts::system(15, QFont::DemiBold), Colors::velmoInk(), this,
        moodboardPoints(x0 + 40, 15, 174, 19));
    m_subtitle = moodboardLabel(
        QString(), ThemeFonts::system(12), Colors::velmoSecondary(), this, moodboardPoints(x0 + 40, 33, 174, 16));

    const QFont heading = ThemeFonts::system(11, QFont::DemiBold);
    const auto headingAt = [&](const QString& text, int y) {
        moodboardLabel(
            text, heading, Colors::velmoSecondary(), this, moodboardPoints(x0, y, kMoodboardColumnWidth, 15));
    };

    headingAt(QStringLiteral("Layout"), 66);
    // Values and titles are matched by position, so both lists must keep the same order. The
    // handler copies the list, which is a local that ends with build().
    const QList<MoodboardOptions::Layout> layouts { MoodboardOptions::Layout::masonry, MoodboardOptions::Layout::grid };
    const auto layoutRow = segmentRow({ QStringLiteral("Masonry"), QStringLiteral("Grid") }, 87,
        [this, layouts](int i) { changeOptions([&](MoodboardOptions& o) { o.layout = layouts[i]; }); });
    for (int i = 0; i < layouts.size(); ++i)
        m_layoutButtons[layouts[i]] = layoutRow[i];

    headingAt(QStringLiteral("Spacing"), 123);
    const QList<MoodboardOptions::Spacing> spacings { MoodboardOptions::Spacing::tight,
        MoodboardOptions::Spacing::regular, MoodboardOptions::Spacing::airy };
    const auto spacingRow = segmentRow({ QStringLiteral("Tight"), QStringLiteral("Regular"), QStringLiteral("Airy") },
        144, [this, spacings](int i) { changeOptions([&](MoodboardOptions& o) { o.spacing = spacings[i]; }); });
    for (int i = 0; i < spacings.size(); ++i)
        m_spacingButtons[spacings[i]] = spacingRow[i];

    headingAt(QStringLiteral("Background"), 180);
    const QList<std::pair<MoodboardOptions::Background, QString>> backgrounds {
        { MoodboardOptions::Background::light, QStringLiteral("Light") },
        { MoodboardOptions::Background::paper, QStringLiteral("Paper") },
        { MoodboardOptions::Background::dark, QStringLiteral("Dark") },
    };
    for (int i = 0; i < backgrounds.size(); ++i) {
        const auto value = backgrounds[i].first;
        auto* swatch = new SwatchButton(MoodboardStyle::boardFill(value), backgrounds[i].second, this);
        connect(swatch, &SwatchButton::clicked, this,
            [this, value] { changeOptions([&](MoodboardOptions& o) { o.background = value; }); });
        // Swatches are 26 wide and placed 34 apart, which leaves 8 between them.
        swatch->setGeometry(moodboardPoints(x0 + 34 * i, 201, 26, 26));
        m_backgroundButtons[value] = swatch;
    }

    m_captionsButton = new VelmoButton(
        QStringLiteral("Captions"), QStringLiteral("text.below.photo"), VelmoButton::Style::Pill, this);
    connect(m_captionsButton, &VelmoButton::clicked, this,
        [this] { changeOptions([](MoodboardOptions& o) { o.captions = !o.captions; }); });
    m_captionsButton->setFont(ThemeFonts::system(11.5, QFont::Medium));
    m_captionsButton->setGeometry(moodboardPoints(x0, 239, 105, 26));
    m_paletteButton
        = new VelmoButton(QStringLiteral("Palette"), QStringLiteral("swatchpalette"), VelmoButton::Style::Pill, this);
    connect(m_paletteButton, &VelmoButton::clicked, this,
        [this] { changeOptions([](MoodboardOptions& o) { o.palette = !o.palette; }); });
    m_paletteButton->setFont(ThemeFonts::system(11.5, QFont::Medium));
    m_paletteButton->setGeometry(moodboardPoints(x0 + 109, 239, 105, 26));

    headingAt(m_pastes ? QStringLiteral("Paste as") : QStringLiteral("Copy as"), 281);
    const QList<MoodboardFormat> formats { MoodboardFormat::image, MoodboardFormat::pdf, MoodboardFormat::layers };
    const auto formatRow = segmentRow({ QStringLiteral("Image"), QStringLiteral("PDF"), QStringLiteral("Layers") }, 302,
        [this, formats](int i) { chooseFormat(formats[i]); });
    for (int i = 0; i < formats.size(); ++i)
        m_formatButtons[formats[i]] = formatRow[i];

    // The note has the column down to the drag hint (at the least height, three lines).
    const double primaryTop = H - 48;
    // The lower part is laid out upwards from the bottom edge. The gap above the main button is
    // larger when pasting, since a 26 point copy button stands there instead of a 16 point hint.
    const double hintTop = m_pastes ? primaryTop - 34 : primaryTop - 24;
    // The height is what remains between the note's top at 332 and the drag hint: with H at 480
    // and a copy button, hintTop is 398 and the note gets 40. refresh() cuts the text to this
    // geometry.
    m_formatNote = moodboardLabel(QString(), ThemeFonts::system(11), Colors::velmoTertiary(), this,
        moodboardPoints(x0, 332, kMoodboardColumnWidth, std::max(30.0, hintTop - 22 - 4 - 332)));
    m_formatNote->setWordWrap(true);
    m_formatNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QString primaryTitle = QStringLiteral("Copy");
    if (m_pastes)
        primaryTitle = m_targetName ? QStringLiteral("Paste into ") + *m_targetName : QStringLiteral("Paste");
    m_primaryButton = new VelmoButton(primaryTitle, std::nullopt, VelmoButton::Style::Primary, this);
    // The main button sends with paste set even when it is titled "Copy", so its payload arrives
    // through pasteReady in both cases.
    connect(m_primaryButton, &VelmoButton::clicked, this, [this] { send(true); });
    m_primaryButton->setFont(ThemeFonts::system(12.5, QFont::DemiBold));
    m_primaryButton->setGeometry(moodboardPoints(x0, primaryTop, kMoodboardColumnWidth, 32));
    m_primaryButton->setToolTip(
        m_pastes ? QStringLiteral("Paste (↵)") : QStringLiteral("Copy and go back to your app (↵)"));

    // Each row of options is one choice: Tab stops on the chosen option, the arrows choose its neighbours.
    const auto group = [this](const auto& buttons) {
        QList<QAbstractButton*> members;
        for (const auto& [value, button] : buttons)
            members.append(button);
        // The group asks the buttons which one is chosen through this function, trying both button
        // classes, as their accessors differ in name.
        m_choices.append(new ChoiceGroup(
            members,
            [](const QAbstractButton* b) {
                if (const auto* velmo = qobject_cast<const VelmoButton*>(b))
                    return velmo->isSelected();
                const auto* swatch = qobject_cast<const SwatchButton*>(b);
                return swatch && swatch->selected();
            },
            this));
    };
    group(m_layoutButtons);
    group(m_spacingButtons);
    group(m_backgroundButtons);
    group(m_formatButtons);
    // Captions and the palette strip are on or off.
    m_captionsButton->setToggle(true);
    m_paletteButton->setToggle(true);

    // Just one of m_copyButton and m_copyHint is made, depending on m_pastes, so code that uses
    // either has to allow for its absence.
    if (m_pastes) {
        m_copyButton
            = new VelmoButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), VelmoButton::Style::Pill, this);
        connect(m_copyButton, &VelmoButton::clicked, this, [this] { send(false); });
        m_copyButton->setFont(ThemeFonts::system(11.5, QFont::Medium));
        m_copyButton->setGeometry(moodboardPoints(x0, hintTop, kMoodboardColumnWidth, 26));
        m_copyButton->setToolTip(PlatformTexts::moodboardCopyTip());
    } else {
        m_copyHint = moodboardLabel(PlatformTexts::moodboardCopyHint(), ThemeFonts::system(11.5),
            Colors::velmoSecondary(), this, moodboardPoints(x0, hintTop, kMoodboardColumnWidth, 16));
        m_copyHint->setAlignment(Qt::AlignCenter);
    }
    auto* dragHint = moodboardLabel(QStringLiteral("Drag the preview out to save it"), ThemeFonts::system(11),
        Colors::velmoTertiary(), this, moodboardPoints(x0, hintTop - 22, kMoodboardColumnWidth, 15));
    dragHint->setAlignment(Qt::AlignCenter);
    dragHint->setObjectName(QStringLiteral("moodboardDragHint"));
}

// Brings every control and text in line with the board and the format, then asks for a new
// preview. It works from the current state alone, so it can be called after any change, including
// one that was taken back.
void MoodboardView::refresh()
{
    const MoodboardOptions& options = m_board.options;
    // Generic because the rows hold two unrelated button classes that share setSelected().
    const auto mark = [](auto* control, bool on) { control->setSelected(on); };
    for (const auto& [value, button] : m_layoutButtons)
        mark(button, value == options.layout);
    for (const auto& [value, button] : m_spacingButtons)
        mark(button, value == options.spacing);
    for (const auto& [value, button] : m_backgroundButtons)
        mark(button, value == options.background);
    for (const auto& [value, button] : m_formatButtons)
        mark(button, value == m_format);
    mark(m_captionsButton, options.captions);
    mark(m_paletteButton, options.palette);
    // A board without colours has no strip to switch; the option itself keeps its value.
    m_paletteButton->setEnabled(!m_board.palette.isEmpty());
    // Has to follow the marking above, since the groups read the choice from the buttons.
    for (ChoiceGroup* choice : std::as_const(m_choices))
        choice->update();

    // Twelve items and five colours read "12 items · 5 colours"; one item without colours reads "1
    // item".
    const int count = int(m_board.items.size());
    QString subtitle
        = QString::number(count) + QStringLiteral(" item") + (count == 1 ? QString() : QStringLiteral("s"));
    const int colours = int(m_board.palette.size());
    if (colours > 0)
        subtitle += QStringLiteral(" · ") + QString::number(colours) + QStringLiteral(" colour")
            + (colours == 1 ? QString() : QStringLiteral("s"));
    m_subtitle->setText(subtitle);

    QString prefix;
    // The advice shows only while the recommended format is the chosen one and the target has a
    // name, so it goes away when another format is picked.
    if (m_recommended && m_format == *m_recommended && m_targetName)
        prefix = QStringLiteral("Best for ") + *m_targetName + QStringLiteral(". ");
    m_formatNote->setText(moodboardLines(
        prefix + moodboardDescription(m_format), m_formatNote->font(), m_formatNote->width(), m_formatNote->height()));
    scheduleRender();
}

// The change is applied in place and then stored. refresh() runs after a failed save as well,
// because the control just clicked must show the reloaded value again.
void MoodboardView::changeOptions(const std::function<void(MoodboardOptions&)>& change)
{
    change(m_board.options);
    if (!m_board.options.save(m_defaults))
        m_board.options = MoodboardOptions::load(m_defaults); // not stored: the stored options stay in force
    refresh();
}

void MoodboardView::chooseFormat(MoodboardFormat value)
{
    // Remembered for the next board when no application recommends one; a choice that cannot be remembered is
    // taken back (the store tells why).
    if (!m_recommended && !MoodboardFormats::setWebFormat(m_defaults, value))
        value = MoodboardFormats::webFormat(m_defaults);
    m_format = value;
    refresh();
}

// Restarts the delay on each call, so a quick series of changes ends in one render with the final
// options.
void MoodboardView::scheduleRender()
{
    if (m_renderTask)
        m_scheduler.cancel(m_renderTask);
    m_renderTask = m_scheduler.after(renderDelay, this, [this] {
        // Zero means that nothing is pending. It is cleared before the render starts, so that
        // neither a later change nor the destructor cancels a task that has already run.
        m_renderTask = 0;
        startRender();
    });
}

void MoodboardView::startRender()
{
    // Numbers this render; the answer below compares it with the newest number to tell whether it
    // has been overtaken.
    const int generation = ++m_renderGeneration;
    // Copied because the options can change on the GUI thread while the worker is drawing.
    const Moodboard board = m_board;
    const QWindow* handle = window() ? window()->windowHandle() : nullptr;
    // Before the window has a native handle its screen is unknown, and a ratio of 2 is assumed.
    const double ratio = handle ? handle->devicePixelRatio() : 2.0;
    const double pixelWidth = m_preview->width() * ratio;
    m_lastRenderWidth = pixelWidth;
    // The render worker answers through a promise: a job it drops unrun cancels the answer.
    auto rendered = std::make_shared<QPromise<std::optional<QImage>>>();
    rendered->start();
    whenReady(rendered->future(), this, [this, generation](const std::optional<QImage>& picture) {
        // A later render has started meanwhile, so this picture shows older options and must not
        // replace the newer one.
        if (m_renderGeneration != generation)
            return;
        // A failed render clears the preview with a null image and is still reported as shown.
        m_preview->setImage(picture.value_or(QImage()));
        m_shownGeneration = generation;
        Q_EMIT previewShown(generation);
    });
    m_executor([rendered, board, pixelWidth] {
        const double boardWidth = board.layout().size.width();
        // A preview 600 wide at ratio 2 needs 1200 pixels, so a board 2400 wide is drawn at 0.5; a
        // board of 800 would need 1.5 and is held at 1. Below a width of 1 the division is
        // skipped, which avoids dividing by zero.
        const double scale = std::min(boardWidth >= 1 ? pixelWidth / boardWidth : pixelWidth, 1.0);
        rendered->addResult(MoodboardPainter::bitmap(board, scale));
        // The answer counts as finished only after this call, so it has to follow the result.
        rendered->finish();
    });
}

QString MoodboardView::exportName() const
{
    // `today` stands in for the system date when it is set, which makes the name predictable.
    return MoodboardExport::fileName(m_board.title, m_format, today ? today() : QDate::currentDate());
}

// Works on the calling thread and returns once the file is written, unlike send(), because the
// caller needs a finished file. There is no URL when either the encoding or the writing fails.
std::optional<QUrl> MoodboardView::exportFile()
{
    std::optional<QByteArray> bytes
        = m_format == MoodboardFormat::pdf ? MoodboardPainter::pdf(m_board) : MoodboardPainter::png(m_board, 2);
    if (!bytes)
        return std::nullopt;
    const auto path = MoodboardExport::writeTemporary(exportName(), *bytes);
    if (!path)
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

void MoodboardView::send(bool paste)
{
    // A large board takes a second or two to encode: the payload is made on the render worker, and a second
    // request while one is made is dropped.
    if (m_sending)
        return;
    m_sending = true;
    auto made = std::make_shared<QPromise<std::optional<ClipboardPayload>>>();
    made->start();
    whenReady(made->future(), this, [this, paste](const std::optional<ClipboardPayload>& payload) {
        // Cleared before the payload is checked, so a failed encoding still lets the user try
        // again.
        m_sending = false;
        if (!payload)
            return;
        if (paste)
            Q_EMIT pasteReady(*payload);
        else
            Q_EMIT copyReady(*payload);
    });
    // Board and format are copied at the moment of the request, so options changed while the
    // payload is made do not alter what is sent.
    m_executor([made, board = m_board, format = m_format] {
        made->addResult(MoodboardPainter::payload(board, format));
        made->finish();
    });
}

// Tells whether the key was used. Return, Enter and Escape work with any modifiers held, whereas
// copying needs the exact combination.
bool MoodboardView::handleKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        send(true);
        return true;
    }
    // Masked to four modifiers so that flags such as the keypad's do not spoil the comparison.
    // Ctrl+Shift+C leaves two bits set and does not match.
    const Qt::KeyboardModifiers held
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::ControlModifier && key == Qt::Key_C) {
        send(false);
        return true;
    }
    if (key == Qt::Key_Escape) {
        Q_EMIT closeRequested();
        return true;
    }
    return false;
}

void MoodboardView::keyPressEvent(QKeyEvent* event)
{
    // An unused key goes to the base class, which lets it travel on to the parent widget.
    if (handleKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

} // namespace velmo
