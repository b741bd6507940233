// The baseline of the menu hook's benchmark: a WH_CALLWNDPROC hook that does
// nothing but call the next hook, in a module of its own like the plug-in's.
#include <windows.h>

namespace {

HINSTANCE self = nullptr;
HHOOK baselineHook = nullptr;

LRESULT CALLBACK BaselineHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    return CallNextHookEx(baselineHook, code, wParam, lParam);
}

}  // namespace

extern "C" {

BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD, LPVOID)
{
    self = instance;
    return TRUE;
}

__declspec(dllexport) bool InstallBaselineHook(DWORD threadId)
{
    baselineHook = SetWindowsHookExA(WH_CALLWNDPROC, BaselineHookProc, self, threadId);
    return baselineHook != nullptr;
}

__declspec(dllexport) void RemoveBaselineHook()
{
    UnhookWindowsHookEx(baselineHook);
    baselineHook = nullptr;
}

}  // extern "C"
