#include <windows.h>
#include <stdint.h>

#include "menuhook/menu_publication.h"
#include "shell/plugin_state.h"

namespace {

// A block of the paging file, committed at once, that other processes can
// read and write.
constexpr DWORD BLOCK_PROTECTION = PAGE_READWRITE | SEC_COMMIT;
constexpr DWORD BLOCK_SIZE = sizeof(uint32_t);

// The name is the base followed by the host's number in decimal. wsprintfA
// takes no buffer size, so the format's precision bounds the base: at most
// BLOCK_BASE_MAX characters, then at most 11 for the number (-2147483648)
// and the terminating zero.
#define BLOCK_BASE_MAX 40
#define TEXT_OF(number) #number
#define BOUNDED_NAME_FORMAT(limit) "%." TEXT_OF(limit) "s%d"
constexpr int BLOCK_NAME_SIZE = 52;
constexpr int LONGEST_DECIMAL_INT32 = 11;
static_assert(BLOCK_BASE_MAX + LONGEST_DECIMAL_INT32 + 1 <= BLOCK_NAME_SIZE,
              "the block's name fits its buffer");

bool WriteCommandId(HANDLE block)
{
    void* view = MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 0);
    if (!view)
        return false;
    *static_cast<uint32_t*>(view) = pluginState.commandId;
    UnmapViewOfFile(view);
    return true;
}

}  // namespace

// A block of that name that exists already is opened, and its value is
// overwritten.
HANDLE PublishMenuCommand(const char* baseName)
{
    char name[BLOCK_NAME_SIZE];
    wsprintfA(name, BOUNDED_NAME_FORMAT(BLOCK_BASE_MAX), baseName, pluginState.hostNumber);
    HANDLE block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, BLOCK_PROTECTION, 0,
                                      BLOCK_SIZE, name);
    if (!block)
        return nullptr;
    if (!WriteCommandId(block)) {
        CloseHandle(block);
        return nullptr;
    }
    return block;
}
