// The menu publisher's calls into Windows, recorded and, on request, failed.
#include "host/watch/watched_calls.h"

namespace {

using watch::Address;
using watch::Run;
using watch::Word;

std::string TextOf(const char* text)
{
    // Building a std::string from a null pointer is undefined, so a null name is recorded as empty
    // text. The pointer's word in the arguments still tells null from "".
    return text ? text : "";
}

// Each wrapper must keep the exact signature and WINAPI convention of the function it replaces,
// because Address casts it to a plain pointer and the compiler can't check the match. The record
// is stored last, once Run has put the answer in it.
HANDLE WINAPI WatchedOpenProcess(DWORD access, BOOL inherit, DWORD processId)
{
    WatchedCall call = watch::Begin("OpenProcess", {access, Word(inherit), processId});
    HANDLE process = Run<HANDLE>(call, [&] { return OpenProcess(access, inherit, processId); });
    watch::Record(call);
    return process;
}

BOOL WINAPI WatchedCloseHandle(HANDLE handle)
{
    // The handle is the first argument, where BalanceOf looks for it to pair the close with the
    // OpenProcess or CreateFileMappingA that returned it.
    WatchedCall call = watch::Begin("CloseHandle", {Word(handle)});
    const BOOL closed = Run<BOOL>(call, [&] { return CloseHandle(handle); });
    watch::Record(call);
    return closed;
}

HHOOK WINAPI WatchedSetWindowsHookExA(int kind, HOOKPROC procedure, HINSTANCE module,
                                      DWORD threadId)
{
    WatchedCall call = watch::Begin("SetWindowsHookExA", {Word(kind), Word(procedure), Word(module), threadId},
                     "");
    // The module's own procedure is passed on unchanged, so Windows calls it directly and those
    // calls are not recorded.
    HHOOK hook = Run<HHOOK>(
        call, [&] { return SetWindowsHookExA(kind, procedure, module, threadId); });
    watch::Record(call);
    return hook;
}

BOOL WINAPI WatchedUnhookWindowsHookEx(HHOOK hook)
{
    WatchedCall call = watch::Begin("UnhookWindowsHookEx", {Word(hook)});
    const BOOL removed = Run<BOOL>(call, [&] { return UnhookWindowsHookEx(hook); });
    watch::Record(call);
    return removed;
}

int WINAPI WatchedGetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags)
{
    WatchedCall call = watch::Begin("GetMenuStringA", {Word(menu), item, Word(text), Word(maxCount), flags},
                     "");
    const int length = Run<int>(
        call, [&] { return GetMenuStringA(menu, item, text, maxCount, flags); });
    // The buffer is filled by the call, so its text can be read only now. The length returned
    // leaves out the terminator: for "File" it is 4, and four characters are copied. With a null
    // buffer or a length of 0 the text stays empty.
    if (text && length > 0)
        call.text.assign(text, length);
    watch::Record(call);
    return length;
}

HANDLE WINAPI WatchedCreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security,
                                        DWORD protection, DWORD sizeHigh, DWORD sizeLow,
                                        LPCSTR name)
{
    // The name is recorded as a copy besides its address, since the caller's string may be gone
    // when the record is read. BalanceOf carries the copy on to label the handle.
    WatchedCall call = watch::Begin("CreateFileMappingA",
                     {Word(file), Word(security), protection, sizeHigh, sizeLow, Word(name)},
                     TextOf(name));
    // Under an InsteadOfCall fault no mapping is created. Under AfterCall the mapping does get
    // created, but the module sees only the injected answer.
    HANDLE block = Run<HANDLE>(call, [&] {
        return CreateFileMappingA(file, security, protection, sizeHigh, sizeLow, name);
    });
    watch::Record(call);
    return block;
}

LPVOID WINAPI WatchedMapViewOfFile(HANDLE block, DWORD access, DWORD offsetHigh,
                                   DWORD offsetLow, SIZE_T size)
{
    // The size is cut to its low 32 bits in the record, while the real call gets it whole.
    WatchedCall call = watch::Begin("MapViewOfFile", {Word(block), access, offsetHigh, offsetLow, Word(size)},
                     "");
    LPVOID view = Run<LPVOID>(
        call, [&] { return MapViewOfFile(block, access, offsetHigh, offsetLow, size); });
    watch::Record(call);
    return view;
}

BOOL WINAPI WatchedUnmapViewOfFile(LPCVOID view)
{
    WatchedCall call = watch::Begin("UnmapViewOfFile", {Word(view)});
    const BOOL unmapped = Run<BOOL>(call, [&] { return UnmapViewOfFile(view); });
    watch::Record(call);
    return unmapped;
}

}  // namespace

bool WatchModuleMenuHook(HMODULE module)
{
    // The two results are stored before being combined, so the USER32 imports are patched even
    // when a KERNEL32 one is missing. Joining the calls directly with && would skip them. After a
    // false return, the imports that were found stay patched.
    const bool kernel =
        watch::PatchImports(module, "KERNEL32.dll",
                            {{"OpenProcess", Address(WatchedOpenProcess)},
                             {"CloseHandle", Address(WatchedCloseHandle)},
                             {"CreateFileMappingA", Address(WatchedCreateFileMappingA)},
                             {"MapViewOfFile", Address(WatchedMapViewOfFile)},
                             {"UnmapViewOfFile", Address(WatchedUnmapViewOfFile)}});
    const bool user =
        watch::PatchImports(module, "USER32.dll",
                            {{"SetWindowsHookExA", Address(WatchedSetWindowsHookExA)},
                             {"UnhookWindowsHookEx", Address(WatchedUnhookWindowsHookEx)},
                             {"GetMenuStringA", Address(WatchedGetMenuStringA)}});
    return kernel && user;
}
