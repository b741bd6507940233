// The published command identifier as another process reads it: by the
// block's name, through OpenFileMappingA.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

// "ostreltempo" followed by the host's number in decimal.
std::string PublishedBlockName(int32_t hostNumber);

struct PublishedBlock {
    bool exists = false;
    DWORD openError = 0;                 // why it could not be opened
    std::array<unsigned char, 4> bytes{};
    uint32_t value = 0;                  // the bytes, little-endian
    ULONG attributes = 0;                // SEC_COMMIT and the like
};

PublishedBlock ReadPublishedBlock(const std::string& name);

// A handle of the test's own to the block, which keeps it alive; null when
// there is no such block.
HANDLE OpenPublishedBlock(const std::string& name);
