// The program's entry: builds the X11 forms of the platform services and the shell, makes sure only one
// instance runs per user, and runs the event loop until the user quits or the session ends.
#include "app/model/AppModel.h"
#include "cards/FileThumbnails.h"
#include "images/ImageDecoding.h"
#include "moodboard/AppMoodboardSources.h"
#include "platform/PlatformTexts.h"
#include "platform/ProcessThreads.h"
#include "platform/QtScheduler.h"
#include "platform/UnavailableKeyStream.h"
#include "platform/freedesktop/DBusNotificationCenter.h"
#include "platform/freedesktop/FreedesktopOpener.h"
#include "platform/freedesktop/InotifyFolderWatcher.h"
#include "platform/freedesktop/JsonSettingsStore.h"
#include "platform/freedesktop/LinuxFolderBookmark.h"
#include "platform/freedesktop/LinuxScreenshotDetector.h"
#include "platform/freedesktop/LogindSessionMonitor.h"
#include "platform/freedesktop/PortalDesktopAppearance.h"
#include "platform/freedesktop/ProcApplicationInfo.h"
#include "platform/freedesktop/QtFolderChooser.h"
#include "platform/freedesktop/QtSaveFileChooser.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11Compositor.h"
#include "platform/x11/X11DisplayProbe.h"
#include "platform/x11/X11FrontApplication.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11KeyStream.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11PickerGrab.h"
#include "platform/x11/X11PointerWatch.h"
#include "platform/x11/X11SyntheticKeys.h"
#include "platform/x11/X11WindowStack.h"
#include "platform/x11/X11WindowStates.h"
#include "preview/BubbleAI.h"
#include "preview/PreviewBubble.h"
#include "preview/ScreenColorPicker.h"
#include "shelf/ShelfController.h"
#include "shelf/ShelfMemoryRelease.h"
#include "shell/AppDelegate.h"
#include "shell/LazyLanguageModel.h"
#include "shell/LazySoundPlayer.h"
#include "shell/LazyVideoPlayerFactory.h"
#include "shell/LoginItem.h"
#include "shell/MainMenuKeys.h"
#include "shell/MediaModule.h"
#include "shell/PictureHelper.h"
#include "shell/ShellCardLoads.h"
#include "shell/ShellDialogs.h"
#include "shell/SingleInstance.h"
#include "shell/TerminationSignals.h"
#include "theme/ThemePointer.h"
#include "theme/WindowAccessible.h"
#include "web/LinkPreviewService.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>
#include <cstdio>

using namespace velmo;

namespace {

Q_LOGGING_CATEGORY(lcMain, "app.velmo.shell.main")

// An error before the shell exists: told on the terminal and, when a window can be shown, in an alert.
int startFailure(const QString& sentence)
{
    std::fprintf(stderr, "velmo: %s\n", qPrintable(sentence));
    QMessageBox box(QMessageBox::Critical, AppDelegate::failureTitle, AppDelegate::failureTitle);
    box.setInformativeText(sentence);
    box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
    box.exec();
    return 1;
}

// The program's answers to the shell: message boxes, the in-app explanation of missing key access, and the
// event loop's exit.
class ProgramShellDialogs final : public ShellDialogs {
public:
    explicit ProgramShellDialogs(X11AccessibilityTrust& trust)
        : m_trust(trust)
    {
    }
    void setDelegate(AppDelegate* delegate) { m_delegate = delegate; }

    void alert(const QString& title, const QString& informative) override
    {
        QMessageBox box(QMessageBox::Critical, title, title);
        box.setInformativeText(informative);
        box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
        box.exec();
    }
    bool confirmErase() override
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Velmo"), QStringLiteral("Erase your clipboard history?"));
        box.setInformativeText(QStringLiteral("Saved items and pinboards are kept. Everything else is permanently "
                                              "removed from Velmo. This can’t be undone."));
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        QPushButton* erase = box.addButton(QStringLiteral("Erase History"), QMessageBox::DestructiveRole);
        box.setDefaultButton(cancel);
        box.exec();
        return box.clickedButton() == erase;
    }
    void inform(const QString& title, const QString& informative) override
    {
        QMessageBox box(QMessageBox::Information, title, title);
        box.setInformativeText(informative);
        box.addButton(QMessageBox::Ok);
        // Above the shelf, which stays on top of other windows.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }
    void explainKeyAccess() override
    {
        if (m_delegate)
            m_delegate->explainMissingKeyAccess(PlatformTexts::keyAccessMissingTitle(m_trust.missingExtensions()),
                PlatformTexts::keyAccessMissingDetail(m_trust.missingExtensions()));
    }
    void quit(int code) override { QCoreApplication::exit(code); }

private:
    X11AccessibilityTrust& m_trust;
    AppDelegate* m_delegate = nullptr;
};

template <typename T> std::unique_ptr<T> take(tl::expected<std::unique_ptr<T>, QString> made, QString& error)
{
    if (made)
        return std::move(*made);
    if (error.isEmpty())
        error = made.error();
    return nullptr;
}

} // namespace

#ifdef VELMO_TEST_SEAMS
// The test build of the program (never installed) gets this from its test: link fetches may reach the test's
// loopback server too. The program itself has no such seam.
std::shared_ptr<const velmo::AddressPolicy> velmoTestLinkPolicy();
#endif

int main(int argc, char** argv)
{
    // Runs after the exit handlers of everything built below, when the threads they stopped have ended.
    ProcessThreads::awaitEndsAtExit();
    // The program lives on X11; in a Wayland session that is XWayland. Without a display Qt's X11 platform
    // aborts the process, so the need is told first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    const QByteArray display = qgetenv("DISPLAY");
    if (qgetenv("QT_QPA_PLATFORM").startsWith("xcb") && !X11DisplayProbe::reachable(display)) {
        const QString why = display.isEmpty()
            ? QStringLiteral("DISPLAY is not set.")
            : QStringLiteral("the display \"%1\" cannot be opened.").arg(QString::fromLocal8Bit(display));
        std::fprintf(stderr, "velmo: this program needs an X11 session (or XWayland): %s\n", qPrintable(why));
        return 1;
    }
    QApplication::setDesktopFileName(QStringLiteral("app.velmo.Velmo"));
    QApplication::setApplicationName(QStringLiteral("Velmo"));
    QApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
    // Every window is drawn in memory. This also keeps the video player's frames on the CPU: otherwise the
    // first played frame opens an OpenGL context for its colour conversion, which stays with the GUI thread
    // for good (with a software renderer, some 85 MB after the bubble has closed).
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // One allocation limit for every image reader of the process, themed icons included.
    ImageDecoding::applyAllocationLimit();
    // Before the first window: a screen reader hears each window as a frame with its title.
    WindowAccessible::install();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Velmo keeps everything you copy."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({ QStringLiteral("demo"), QStringLiteral("Show the design preview with sample items.") });
    parser.addOption({ QString::fromLatin1(LoginItem::kLoginFlag + 2),
        QStringLiteral("Started at login: show only the tray icon.") });
    parser.process(app);

    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::fprintf(stderr, "velmo: this program needs an X11 session (or XWayland).\n");
        return 1;
    }

    SingleInstance instance;
    switch (instance.start()) {
    case SingleInstance::Role::secondary:
        qCInfo(lcMain) << "another instance runs: asked it to show the shelf";
        return 0;
    case SingleInstance::Role::failed:
        // Running twice is better than not at all; the second instance is told nothing.
        qCWarning(lcMain) << "single instance:" << instance.error();
        break;
    case SingleInstance::Role::primary:
        break;
    }

    QString error;
    auto ownKeys = std::make_shared<X11SyntheticKeys>();
    auto board = take(X11Pasteboard::create(), error);
    auto front = take(X11FrontApplication::create(), error);
    // Without the session's key stream the program still runs: what needs it stays off and says why.
    QString keyStreamError;
    std::unique_ptr<KeyStream> keys = take(X11KeyStream::create(ownKeys), keyStreamError);
    if (!keys) {
        qCWarning(lcMain) << "no key stream:" << keyStreamError;
        keys = std::make_unique<UnavailableKeyStream>();
    }
    auto poster = take(X11KeyPoster::create(ownKeys), error);
    auto hotKeys = take(X11HotKeyService::create(), error);
    if (!board || !front || !keys || !poster || !hotKeys)
        return startFailure(error);

    JsonSettingsStore defaults(JsonSettingsStore::defaultFolder());
    QtScheduler scheduler;
    LogindSessionMonitor session;
    X11AccessibilityTrust trust;
    ProcApplicationInfo info;
    DBusNotificationCenter notifications;
    const QStringList mediaModule = MediaModule::defaultPaths(QCoreApplication::applicationDirPath());
    LazySoundPlayer sounds(mediaModule);
    // Video first frames and PDF first pages of copied files are drawn in the limited picture helper.
#ifdef VELMO_TEST_SEAMS
    // The test build may be given a helper that stands in for the real one (one that holds its answer back).
    const QString pictureHelper = qEnvironmentVariable(
        "VELMO_TEST_PICTURE_HELPER", PictureHelper::defaultProgram(QStringLiteral(VELMO_TEST_PROGRAM_DIR)));
#else
    const QString pictureHelper = PictureHelper::defaultProgram(QCoreApplication::applicationDirPath());
#endif
    PictureHelper outsidePictures(pictureHelper);
    VideoFrameReader& videos = outsidePictures;
    FileThumbnails::setPdfPages(&outsidePictures);
    FileThumbnails::setVideoFrames(&outsidePictures);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &outsidePictures, &PictureHelper::shutDown);
    LazyVideoPlayerFactory videoPlayers(mediaModule);
    X11WindowStates windowStates;
    InotifyFolderWatcher folders;
    LinuxFolderBookmark bookmarks;
    LinuxScreenshotDetector screenshotDetector;
    X11Compositor compositor;
    PortalDesktopAppearance desktop(compositor);
    X11PointerWatch pointerWatch;
    ThemePointer::set(&pointerWatch);
    FreedesktopOpener opener;
    // The local language model comes with Qt Network in a module of its own, when the AI actions first ask for it.
    LazyLanguageModel languageModel(
        MediaModule::defaultPaths(QCoreApplication::applicationDirPath(), MediaModule::aiFileName));
    QtSaveFileChooser saveChooser;
    QtFolderChooser folderChooser;
    // Without the window list a drop finds no application under it; the shelf still works.
    auto windowStack = X11WindowStack::create();
    // The full-screen colour picker the shelf's eyedropper starts; it outlives the shelf.
    X11PickerGrab pickerGrab;
    ScreenColorPicker screenPicker(pickerGrab, scheduler);

#ifdef VELMO_TEST_SEAMS
    LinkPreviewService linkPreviews(velmoTestLinkPolicy());
#else
    LinkPreviewService linkPreviews;
#endif

    AppDelegate::Options options;
    options.demo = parser.isSet(QStringLiteral("demo"));
    options.launchedAtLogin = LoginItem::isLoginLaunch(QCoreApplication::arguments());
    options.iconFile = QStringLiteral(":/velmo/app.velmo.Velmo.svg");
    options.folderChooser = &folderChooser;
    ProgramShellDialogs dialogs(trust);
    AppDelegate delegate(ShellServices { defaults, scheduler, *board, *front, session, trust, *keys, *poster, info,
                             *hotKeys, notifications, sounds, folders, bookmarks, screenshotDetector, &desktop, &opener,
                             &languageModel, &outsidePictures },
        dialogs, options);
    dialogs.setDelegate(&delegate);
    trust.onExplain = [&dialogs] { dialogs.explainKeyAccess(); };
    delegate.shelfFactory = [&](AppModel& model, ShortcutPreferences& shortcuts) -> std::unique_ptr<Shelf> {
        auto* loads = new ShellCardLoads(model, videos, outsidePictures, scheduler, linkPreviews);
        model.capture().setFilePictures(&loads->filePictures());
        model.capture().setItemPictures(&loads->itemPictures());
        model.capture().setLinkMeta(&loads->linkMetaService());
        ShelfController::Services services { model, scheduler, *front, *loads, windowStates };
        services.directPaste = &delegate.directPaste();
        services.trust = &trust;
        services.shortcuts = &shortcuts;
        services.opener = &opener;
        services.windows = windowStack ? windowStack->get() : nullptr;
        services.applicationInfo = &info;
        services.saveChooser = &saveChooser;
        services.folderChooser = &folderChooser;
        services.makePreview = [m = &model, &scheduler, &opener, &videoPlayers, loads, &delegate,
                                   &linkPreviews]() -> std::unique_ptr<ItemPreview> {
            PreviewBubble::Services bubble { *m, scheduler };
            bubble.opener = &opener;
            bubble.videoPlayers = &videoPlayers;
            bubble.webHelper = &linkPreviews.webHelper();
            // The AI actions go with the bubble; their button shows while the local model service answers.
            BubbleAI* ai = delegate.assistant() ? new BubbleAI(*delegate.assistant()) : nullptr;
            if (ai)
                bubble.makeAIButton = [ai](PreviewBubble& preview) { return ai->makeButton(preview); };
            ThumbnailService* pictures = &loads->thumbnails();
            bubble.cachedThumbnail = [pictures](const Clip& clip) -> std::optional<QImage> {
                const QFuture<std::optional<QImage>> cached = pictures->thumbnail(clip);
                return cached.isFinished() && cached.resultCount() > 0 ? cached.result() : std::nullopt;
            };
            bubble.previewImage = [pictures](const Clip& clip) { return pictures->previewImage(clip); };
            auto preview = std::make_unique<PreviewBubble>(bubble);
            if (ai)
                ai->setParent(preview.get());
            return preview;
        };
        services.screenPicker = &screenPicker;
        // Goes with the card loads it reads through, after the shelf's moodboard entry.
        services.moodboardSources = new AppMoodboardSources(model, loads->thumbnails(), *loads, scheduler, loads);
        auto panel = std::make_unique<ShelfController>(services);
        loads->setParent(panel.get()); // goes with the shelf, after it
        QObject::connect(&panel->memoryRelease(), &ShelfMemoryRelease::releasing, loads,
            [loads] { loads->thumbnails().trimCaches(); });
        return panel;
    };
    delegate.windowStates = &windowStates;
    MainMenuKeys menuKeys;
    QObject::connect(&menuKeys, &MainMenuKeys::quitRequested, &app, &QCoreApplication::quit);
    QObject::connect(&menuKeys, &MainMenuKeys::settingsRequested, &delegate, [&delegate] { delegate.showSettings(); });
    app.installEventFilter(&menuKeys);
    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::received, &app, [](int signal) {
        qCInfo(lcMain) << "signal" << signal << "received: quitting";
        QCoreApplication::quit();
    });
    QObject::connect(&instance, &SingleInstance::showRequested, &delegate, &AppDelegate::reopen);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::terminate);

    delegate.finishLaunching();
    const int code = QApplication::exec();
    app.removeEventFilter(&menuKeys);
    FileThumbnails::setPdfPages(nullptr);
    FileThumbnails::setVideoFrames(nullptr);
    QThreadPool::globalInstance()->waitForDone();
    return code;
}
