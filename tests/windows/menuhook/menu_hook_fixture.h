// The real module in the emulated host with the menu publisher's calls into
// Windows watched, and a menu bar that each test lays out.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/emulated_host.h"
#include "host/menu_block.h"

// The command's text, which the publisher looks for in the host's menu.
// The command's menu text, as the module gives it through Enumerate.
const std::string& CommandText();

// The little-endian bytes of a published identifier.
std::array<unsigned char, 4> LittleEndian(uint32_t value);

class MenuHookTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh load of the module, as after a new start of the host.
    void ReloadModule();

    // Lays out the menu bar, then Version(hostNumber), Init, Enumerate.
    void StartSession(int32_t hostNumber, const std::vector<MenuNode>& bar);
    void EndSession();

    // The first document window: the host sends WM_MDICREATE.
    void CreateDocument(bool maximised = false);

    // The hook that the module installed, from its SetWindowsHookExA call.
    HHOOK InstalledHook() const;

    EmulatedHost host;
    bool sessionOpen = false;
};
