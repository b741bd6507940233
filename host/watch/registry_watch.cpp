// The module's registry calls, recorded and, on request, failed.
#include "host/watch/watched_calls.h"

namespace {

using watch::Address;
using watch::Run;
using watch::Word;

std::string TextOf(const char* text)
{
    return text ? text : "";
}

LONG WINAPI WatchedRegOpenKeyExA(HKEY root, LPCSTR path, DWORD options, REGSAM access,
                                 PHKEY key)
{
    // The text lets a test look for the key path by value, and it later names the key in a report
    // of one still held.
    WatchedCall call = watch::Begin("RegOpenKeyExA", {Word(root), Word(path), options, access, Word(key)},
                     TextOf(path));
    // The last function runs only when a fault replaces the call. It clears the caller's key, so
    // the module can't mistake an old value there for a key just opened.
    const LONG status = Run<LONG>(
        call, [&] { return RegOpenKeyExA(root, path, options, access, key); },
        [&] { if (key) *key = nullptr; });
    // Read after Run, because the call fills it in. BalanceOf uses it only when the status is
    // ERROR_SUCCESS.
    call.handleOut = key ? Word(*key) : 0;
    watch::Record(call);
    return status;
}

LONG WINAPI WatchedRegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                    LPBYTE data, LPDWORD length)
{
    WatchedCall call = watch::Begin("RegQueryValueExA",
                     {Word(key), Word(name), Word(reserved), Word(type), Word(data), Word(length)},
                     TextOf(name));
    // The call overwrites this length with the size of the value, so the offer must be saved
    // first. If 256 bytes are offered for a 4-byte value, the record keeps 256 while the caller
    // ends up with 4.
    call.lengthIn = length ? *length : 0;
    // There is no clearing step here, so a fault in place of the call leaves the type, data and
    // length as the caller had them.
    const LONG status = Run<LONG>(
        call, [&] { return RegQueryValueExA(key, name, reserved, type, data, length); });
    watch::Record(call);
    return status;
}

LONG WINAPI WatchedRegCreateKeyExA(HKEY root, LPCSTR path, DWORD reserved, LPSTR keyClass,
                                   DWORD options, REGSAM access,
                                   LPSECURITY_ATTRIBUTES security, PHKEY key,
                                   LPDWORD disposition)
{
    WatchedCall call = watch::Begin("RegCreateKeyExA",
                     {Word(root), Word(path), reserved, Word(keyClass), options, access,
                      Word(security), Word(key), Word(disposition)},
                     TextOf(path));
    // Creating a key and opening an existing one are recorded alike; the disposition appears only
    // as an address. A fault in place of the call clears the key but leaves the disposition
    // untouched.
    const LONG status = Run<LONG>(
        call,
        [&] {
            return RegCreateKeyExA(root, path, reserved, keyClass, options, access, security,
                                   key, disposition);
        },
        [&] { if (key) *key = nullptr; });
    call.handleOut = key ? Word(*key) : 0;
    watch::Record(call);
    return status;
}

LONG WINAPI WatchedRegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type,
                                  const BYTE* data, DWORD length)
{
    WatchedCall call = watch::Begin("RegSetValueExA",
                     {Word(key), Word(name), reserved, type, Word(data), length},
                     TextOf(name));
    // The bytes are copied before the call and whatever its outcome, so they show what the module
    // tried to write. Check the result to learn whether the write succeeded.
    if (data)
        call.data.assign(data, data + length);
    const LONG status = Run<LONG>(
        call, [&] { return RegSetValueExA(key, name, reserved, type, data, length); });
    watch::Record(call);
    return status;
}

LONG WINAPI WatchedRegCloseKey(HKEY key)
{
    WatchedCall call = watch::Begin("RegCloseKey", {Word(key)});
    const LONG status = Run<LONG>(call, [&] { return RegCloseKey(key); });
    watch::Record(call);
    return status;
}

}  // namespace

bool WatchModuleRegistry(HMODULE module)
{
    // Every import in the list is tried, so a false return can still leave some of them patched.
    return watch::PatchImports(module, "ADVAPI32.dll",
                               {{"RegOpenKeyExA", Address(WatchedRegOpenKeyExA)},
                                {"RegQueryValueExA", Address(WatchedRegQueryValueExA)},
                                {"RegCreateKeyExA", Address(WatchedRegCreateKeyExA)},
                                {"RegSetValueExA", Address(WatchedRegSetValueExA)},
                                {"RegCloseKey", Address(WatchedRegCloseKey)}});
}
