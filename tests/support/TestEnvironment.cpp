#include "support/TestEnvironment.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmo::test {

namespace {

    // What a desktop session or a developer's shell may set that changes how Qt, GTK or the X clients the tests
    // start look, scale, type or log, or which session they join.
    const char* const kDesktopVariables[] = { "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR",
        "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
        "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI", "QT_IM_MODULE", "QT_MESSAGE_PATTERN", "QT_ACCESSIBILITY",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "XMODIFIERS", "GTK_IM_MODULE", "GTK_THEME", "GDK_SCALE", "GDK_DPI_SCALE",
        "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION",
        "KDE_SESSION_VERSION", "SESSION_MANAGER", "WAYLAND_DISPLAY", "LANGUAGE", "DBUS_SESSION_BUS_PID",
        "DBUS_STARTER_ADDRESS", "DBUS_STARTER_BUS_TYPE", "AT_SPI_BUS_ADDRESS" };

    const char* const kLocaleVariables[] = { "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY",
        "LC_MESSAGES", "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION" };

    void setVariable(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

    // The folder the per-program folder goes into: the run's runtime folder, which the test script removes
    // afterwards, else the temporary one.
    std::string testFolderBase()
    {
        for (const char* name : { "XDG_RUNTIME_DIR", "TMPDIR" }) {
            const char* value = std::getenv(name);
            struct stat info { };
            if (value && *value && ::stat(value, &info) == 0 && S_ISDIR(info.st_mode) && ::access(value, W_OK) == 0)
                return value;
        }
        return "/tmp";
    }

} // namespace

TestEnvironment::TestEnvironment(bool withBus)
{
    std::error_code ignoredError;
    for (const char* name : kDesktopVariables)
        ::unsetenv(name);
    for (const char* name : kLocaleVariables)
        ::unsetenv(name);
    setVariable("LANG", "C.UTF-8");
    setVariable("LC_ALL", "C.UTF-8");
    setVariable("FONTCONFIG_FILE", VELMO_TEST_SUPPORT_DIR "/fonts.conf");
    // GStreamer loads only the plugins of the packages the install script installs: a desktop's multimedia
    // packages bring more (its "bad" plugins' Vulkan device provider, where no GPU answers, leaks the message of
    // its failure). The plugins are scanned into a registry of the suite's own, kept between runs beside the
    // desktop's, since a scan takes seconds.
    setVariable("GST_PLUGIN_LOADING_WHITELIST", "gstreamer:gst-plugins-base:gst-plugins-good:gst-libav");
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::string cacheHome = cache && *cache ? cache : std::string(home && *home ? home : "/tmp") + "/.cache";
    std::filesystem::create_directories(cacheHome + "/velmo-tests", ignoredError);
    setVariable("GST_REGISTRY", cacheHome + "/velmo-tests/gstreamer-registry.bin");
    // Only the system's own data and configuration folders (no desktop's or packaging system's additions).
    setVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    setVariable("XDG_CONFIG_DIRS", "/etc/xdg");

    std::string folder = testFolderBase() + "/velmo-test.XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::perror("velmo tests: no private folder");
        return;
    }
    m_folder = folder;
    const std::pair<const char*, const char*> homes[]
        = { { "HOME", "home" }, { "XDG_CONFIG_HOME", "config" }, { "XDG_DATA_HOME", "data" },
              { "XDG_CACHE_HOME", "cache" }, { "XDG_STATE_HOME", "state" }, { "XDG_RUNTIME_DIR", "runtime" } };
    for (const auto& [name, sub] : homes) {
        const std::string path = m_folder + '/' + sub;
        ::mkdir(path.c_str(), 0700);
        setVariable(name, path);
    }
    if (withBus)
        startBus();
}

TestEnvironment::~TestEnvironment()
{
    stopBus();
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

void TestEnvironment::startBus()
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return;
    const std::string runtime = m_folder + "/runtime";
    const std::string config = "--config-file=" VELMO_TEST_SUPPORT_DIR "/session-bus.conf";
    const std::string address = "--address=unix:dir=" + runtime;
    const std::string print = "--print-address=" + std::to_string(pipeFds[1]);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // The bus ends with the test program, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        ::close(pipeFds[0]);
        // Its notes (the limit of open files it may not raise) would go into every test's output.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            ::dup2(quiet, STDERR_FILENO);
        ::execlp("dbus-daemon", "dbus-daemon", config.c_str(), address.c_str(), "--nofork", "--nopidfile",
            print.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        return;
    }
    m_bus = child;
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    ::close(pipeFds[0]);
    if (line.empty()) {
        std::fprintf(stderr, "velmo tests: dbus-daemon did not start; the tests use the session bus they were given\n");
        stopBus();
        return;
    }
    setVariable("DBUS_SESSION_BUS_ADDRESS", line);
}

void TestEnvironment::stopBus()
{
    if (m_bus <= 0)
        return;
    ::kill(m_bus, SIGTERM);
    while (::waitpid(m_bus, nullptr, 0) < 0 && errno == EINTR) { }
    m_bus = -1;
}

} // namespace velmo::test
