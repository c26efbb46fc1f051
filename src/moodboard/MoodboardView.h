#pragma once

#include "model/ClipboardPayload.h"
#include "moodboard/Moodboard.h"
#include "moodboard/MoodboardFormat.h"
#include "platform/Scheduler.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class QKeyEvent;

namespace velmo {

class ChoiceGroup;
class MoodboardPreview;
class SettingsStore;
class SwatchButton;
class ThemeLabel;
class VelmoButton;

// The moodboard sheet: a live preview of the board beside its choices (layout, spacing, background,
// captions, palette, export format) and the button that pastes or copies it. Each change is applied to the
// board, remembered for the next one, and answered by one fresh preview, rendered away from the GUI thread
// after a short pause that gathers a burst of changes. GUI thread; renders run on one shared worker.
class MoodboardView final : public QWidget {
    Q_OBJECT
public:
    static constexpr Scheduler::Duration renderDelay { 30 };

    struct Setup {
        Moodboard board;
        std::optional<MoodboardFormat> recommended;
        MoodboardFormat format = MoodboardFormat::image;
        std::optional<QString> targetName;
        bool pastes = false;
        QSize size;
    };
    // Runs one render job (a preview, or the payload of a paste or copy); the default hands it to the shared
    // render worker, one job at a time.
    using RenderExecutor = std::function<void(std::function<void()>)>;

    MoodboardView(Setup setup, SettingsStore& defaults, Scheduler& scheduler, QWidget* parent = nullptr,
        RenderExecutor executor = {});
    ~MoodboardView() override;

    // Today's date for export names; the real date when unset.
    std::function<QDate()> today;

    // The sheet's keys: Return or Enter pastes, Ctrl+C copies, Escape closes; true when the key was used.
    bool handleKey(QKeyEvent* event);
    // Writes the board to its export file and answers its address; none when a step fails.
    std::optional<QUrl> exportFile();
    // The export's file name for today.
    QString exportName() const;

    const Moodboard& board() const { return m_board; }
    MoodboardFormat format() const { return m_format; }
    MoodboardPreview* preview() const { return m_preview; }
    ThemeLabel* subtitle() const { return m_subtitle; }
    ThemeLabel* formatNote() const { return m_formatNote; }
    VelmoButton* layoutButton(MoodboardOptions::Layout value) const { return m_layoutButtons.at(value); }
    VelmoButton* spacingButton(MoodboardOptions::Spacing value) const { return m_spacingButtons.at(value); }
    SwatchButton* backgroundButton(MoodboardOptions::Background value) const { return m_backgroundButtons.at(value); }
    VelmoButton* formatButton(MoodboardFormat value) const { return m_formatButtons.at(value); }
    VelmoButton* captionsButton() const { return m_captionsButton; }
    VelmoButton* paletteButton() const { return m_paletteButton; }
    VelmoButton* primaryButton() const { return m_primaryButton; }
    VelmoButton* copyButton() const { return m_copyButton; }
    ThemeLabel* copyHint() const { return m_copyHint; }
    // A payload is being made for a paste or a copy.
    bool sending() const { return m_sending; }
    // Renders started, and the generation whose picture the preview shows (0: none yet).
    int renderGeneration() const { return m_renderGeneration; }
    int shownGeneration() const { return m_shownGeneration; }
    // The pixel width asked of the last render.
    double lastRenderWidth() const { return m_lastRenderWidth; }

Q_SIGNALS:
    // The board was rendered for pasting into the target, or for the clipboard.
    void pasteReady(const velmo::ClipboardPayload& payload);
    void copyReady(const velmo::ClipboardPayload& payload);
    // Escape: the sheet asks to be closed.
    void closeRequested();
    // A rendered picture was put in the preview (or the preview was cleared by a render without one).
    void previewShown(int generation);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void refresh();
    void scheduleRender();
    void startRender();
    void changeOptions(const std::function<void(MoodboardOptions&)>& change);
    void chooseFormat(MoodboardFormat value);
    void send(bool paste);
    QList<VelmoButton*> segmentRow(const QStringList& titles, int y, const std::function<void(int)>& action);

    Moodboard m_board;
    MoodboardFormat m_format;
    std::optional<MoodboardFormat> m_recommended;
    std::optional<QString> m_targetName;
    bool m_pastes;
    SettingsStore& m_defaults;
    Scheduler& m_scheduler;
    RenderExecutor m_executor;

    MoodboardPreview* m_preview = nullptr;
    ThemeLabel* m_subtitle = nullptr;
    ThemeLabel* m_formatNote = nullptr;
    std::map<MoodboardOptions::Layout, VelmoButton*> m_layoutButtons;
    std::map<MoodboardOptions::Spacing, VelmoButton*> m_spacingButtons;
    std::map<MoodboardOptions::Background, SwatchButton*> m_backgroundButtons;
    std::map<MoodboardFormat, VelmoButton*> m_formatButtons;
    // The layout, spacing, background and format choices, as radio groups.
    QList<ChoiceGroup*> m_choices;
    VelmoButton* m_captionsButton = nullptr;
    VelmoButton* m_paletteButton = nullptr;
    VelmoButton* m_primaryButton = nullptr;
    VelmoButton* m_copyButton = nullptr;
    ThemeLabel* m_copyHint = nullptr;

    Scheduler::TaskId m_renderTask = 0;
    int m_renderGeneration = 0;
    int m_shownGeneration = 0;
    bool m_sending = false;
    double m_lastRenderWidth = 0;
};

} // namespace velmo
