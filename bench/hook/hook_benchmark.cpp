// The cost per message sent on the host's thread while the plug-in's menu
// hook is installed, against a hook that only calls CallNextHookEx and
// against no hook at all.
//
// Each repeat times the same number of SendMessage calls to the host's main
// window under each of the three, in a rotating order so that drift of the
// machine falls on all of them alike. The figures are medians over the
// repeats; the ratio is the median of the per-repeat ratios.
//
//   FINALE.EXE [--messages N] [--repeats R]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "host/emulated_host.h"
#include "host/host_lifecycle.h"
#include "host/watch/watched_calls.h"

namespace {

constexpr int DEFAULT_MESSAGES = 5000;
constexpr int DEFAULT_REPEATS = 21;
constexpr int32_t HOST_NUMBER = 5;
constexpr UINT PLAIN_MESSAGE = WM_USER + 1;  // anything but WM_MDICREATE
constexpr double TARGET_RATIO = 1.05;

struct Options {
    int messages = DEFAULT_MESSAGES;
    int repeats = DEFAULT_REPEATS;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--messages") == 0)
            options.messages = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--repeats") == 0)
            options.repeats = std::max(1, std::atoi(argv[i + 1]));
    }
    return options;
}

// Nanoseconds per message.
double TimeMessages(HWND window, int messages)
{
    const double start = NowSeconds();
    for (int i = 0; i < messages; ++i)
        SendMessageA(window, PLAIN_MESSAGE, 0, 0);
    return (NowSeconds() - start) * 1e9 / messages;
}

// One way of hooking the thread: put in place, timed, taken away.
struct Variant {
    const char* name;
    std::function<bool()> install;
    std::function<void()> remove;
    std::vector<double> samples;
};

struct BaselineHook {
    bool (*install)(DWORD threadId) = nullptr;
    void (*remove)() = nullptr;
};

bool LoadBaselineHook(BaselineHook* baseline)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path);
    folder.resize(folder.find_last_of('\\') + 1);
    HMODULE module = LoadLibraryA((folder + "baseline_hook.dll").c_str());
    if (!module)
        return false;
    baseline->install = reinterpret_cast<bool (*)(DWORD)>(
        reinterpret_cast<void*>(GetProcAddress(module, "InstallBaselineHook")));
    baseline->remove = reinterpret_cast<void (*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "RemoveBaselineHook")));
    return baseline->install && baseline->remove;
}

// Init installs the plug-in's hook; Terminate removes it (and saves the
// settings, outside the timed part).
bool InstallPluginHook(EmulatedHost* host)
{
    ClearWatchedCalls();
    host->plugin.init(host->window.frame, 0);
    const std::vector<WatchedCall> installs = WatchedCallsTo("SetWindowsHookExA");
    return !installs.empty() && installs.back().result != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    EmulatedHost host;
    BaselineHook baseline;
    if (!StartEmulatedHost(&host, MenuBarWithCommand(BuiltModuleMenuText())) ||
        !LoadPlugin(&host, BuiltModulePath()) || !WatchModuleMenuHook(host.plugin.module) ||
        !LoadBaselineHook(&baseline)) {
        std::fprintf(stderr, "cannot set up the host, the module or the baseline hook\n");
        return 1;
    }
    host.plugin.version(HOST_NUMBER);
    const DWORD thread = GetCurrentThreadId();

    std::vector<Variant> variants = {
        {"no hook", [] { return true; }, [] {}, {}},
        {"CallNextHookEx only", [&] { return baseline.install(thread); },
         [&] { baseline.remove(); }, {}},
        {"plug-in's menu hook", [&] { return InstallPluginHook(&host); },
         [&] { host.plugin.terminate(0); }, {}},
    };

    for (int repeat = -1; repeat < options.repeats; ++repeat) {  // -1 warms up
        for (size_t k = 0; k < variants.size(); ++k) {
            Variant& variant = variants[(k + std::max(repeat, 0)) % variants.size()];
            if (!variant.install()) {
                std::fprintf(stderr, "cannot install: %s\n", variant.name);
                return 1;
            }
            const double perMessage = TimeMessages(host.window.frame, options.messages);
            variant.remove();
            if (repeat >= 0)
                variant.samples.push_back(perMessage);
        }
    }

    std::vector<double> ratios;
    for (int i = 0; i < options.repeats; ++i)
        ratios.push_back(variants[2].samples[i] / variants[1].samples[i]);
    const double ratio = Median(ratios);

    std::printf("Menu hook: %d messages x %d repeats, SendMessage to the host's main window\n",
                options.messages, options.repeats);
    std::printf("| hook on the host's thread | ns per message (median) |\n|---|---|\n");
    for (const Variant& variant : variants)
        std::printf("| %s | %.1f |\n", variant.name, Median(variant.samples));
    std::printf("ratio plug-in / CallNextHookEx only (median of paired repeats): %.3f "
                "(target <= %.2f: %s)\n",
                ratio, TARGET_RATIO, ratio <= TARGET_RATIO ? "met" : "NOT met");
    StopEmulatedHost(&host);
    return 0;
}
