#pragma once

namespace velmo {

class AccessibilityTrust;
class ApplicationInfo;
class DesktopAppearance;
class DesktopOpener;
class FolderBookmark;
class FolderWatcher;
class FrontApplication;
class HotKeyService;
class KeyPoster;
class KeyStream;
class LanguageModel;
class NotificationCenter;
class Pasteboard;
class PictureThumbnails;
class Scheduler;
class ScreenshotDetector;
class SessionMonitor;
class SettingsStore;
class SoundPlayer;

// What the shell is built on: the platform's services, made by the program's entry (the X11 forms) or by a
// test (fakes). Every service outlives the shell.
struct ShellServices {
    SettingsStore& defaults;
    Scheduler& scheduler;
    Pasteboard& board;
    FrontApplication& front;
    SessionMonitor& session;
    AccessibilityTrust& trust;
    KeyStream& keys;
    KeyPoster& poster;
    ApplicationInfo& info;
    HotKeyService& hotKeys;
    NotificationCenter& notifications;
    SoundPlayer& sounds;
    FolderWatcher& folders;
    FolderBookmark& bookmarks;
    ScreenshotDetector& screenshotDetector;
    // The desktop's colour scheme and accessibility choices; none in tests.
    DesktopAppearance* desktop = nullptr;
    // The desktop's browser and file manager, and the local language model; none in tests that leave them out.
    DesktopOpener* opener = nullptr;
    LanguageModel* languageModel = nullptr;
    // What draws copied pictures away from the program (the picture helper); without it a copy's notice decodes
    // its picture on a worker thread.
    PictureThumbnails* pictures = nullptr;
};

} // namespace velmo
