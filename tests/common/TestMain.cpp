// The main of every test executable. Each test process gets a private home,
// temporary and cache folder so that no test touches the user's files, and
// JUCE's GUI initialiser so that trees, timers, the message loop and windows work.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <filesystem>
#include <unistd.h>

namespace
{
    std::filesystem::path makePrivateHome()
    {
        // Beside the executables' folder in the build tree (build/tests/x -> build/test-homes),
        // found at run time: a path compiled in could come from another checkout's cache entry.
        auto root = std::filesystem::read_symlink ("/proc/self/exe").parent_path().parent_path() / "test-homes";
        auto home = root / ("run-" + std::to_string (::getpid()) + "-" + std::to_string (std::rand()));
        std::filesystem::remove_all (home);
        std::filesystem::create_directories (home / "tmp");
        std::filesystem::create_directories (home / ".cache");
        std::filesystem::create_directories (home / ".config");
        std::filesystem::create_directories (home / ".local/share");

        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("TMPDIR", (home / "tmp").c_str(), 1);
        ::setenv ("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv ("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        ::setenv ("MESA_SHADER_CACHE_DISABLE", "1", 1);
        return home;
    }

    // Without a window manager the WM_PROTOCOLS atoms don't exist yet, and JUCE
    // then fails to open windows. Creating them on a connection that stays open
    // for the whole run makes windows work under a bare Xvfb.
    ::Display* createWindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return nullptr;

        auto* display = ::XOpenDisplay (nullptr);

        if (display != nullptr)
            for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING",
                                "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_NAME", "_NET_WM_STATE",
                                "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_WINDOW_TYPE",
                                "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_FRAME_EXTENTS",
                                "_NET_WORKAREA", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS" })
                ::XInternAtom (display, name, False);

        return display;
    }

    // JUCE installs its forgiving X error handler only in a standalone application. Test
    // windows share the display with other test processes, whose windows can vanish
    // while JUCE asks about them (focus, stacking), and Xlib's default handler would end
    // the whole test process for that.
    int ignoreXError (::Display*, ::XErrorEvent*)
    {
        return 0;
    }

    // Many tests share a process, so a crash names the test it happened in (and where)
    // before the process ends as it would have.
    void reportCrash (int signalNumber)
    {
        if (auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            std::fprintf (stderr, "\n*** Signal %d in test %s.%s\n", signalNumber, info->test_suite_name(), info->name());

        void* frames[64];
        ::backtrace_symbols_fd (frames, ::backtrace (frames, 64), 2);
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }

    bool isListingOnly (int argc, char** argv)
    {
        for (int i = 1; i < argc; ++i)
            if (std::string (argv[i]).rfind ("--gtest_list_tests", 0) == 0)
                return true;

        return false;
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (isListingOnly (argc, argv))
        return RUN_ALL_TESTS();

    std::srand ((unsigned) ::getpid() ^ (unsigned) std::time (nullptr));
    auto home = makePrivateHome();
    auto* display = createWindowManagerAtoms();
    ::XSetErrorHandler (ignoreXError);

    for (auto signalNumber : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT })
        std::signal (signalNumber, reportCrash);

    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    if (display != nullptr)
        ::XCloseDisplay (display);

    std::error_code ec;
    std::filesystem::remove_all (home, ec);
    return result;
}
