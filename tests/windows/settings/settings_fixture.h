// The real module in the emulated host, with its registry calls watched and
// the settings key deleted before and after every test, so that each test
// starts as a first run and leaves nothing for the next.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "host/emulated_host.h"

using Bytes = std::vector<unsigned char>;

// The 28 stored bytes of a record given as its fourteen 16-bit fields.
Bytes RecordBytes(std::initializer_list<int16_t> fields);

// The defaults as a fresh load saves them: regionHasTempo, which the
// defaults do not set, is still 0 from the load.
Bytes DefaultRecord();

// A record that differs from the defaults in every field, reserved fields,
// regionHasTempo and the dialog position included; startTempo is 5, below
// what the dialog accepts.
Bytes UnusualRecord();

class SettingsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the module afresh, as a new run of the host would, and watches
    // its registry calls.
    void LoadModule();
    void ReloadModule();

    // Version, Init and Enumerate in the host's order; Terminate.
    void StartSession();
    uint32_t EndSession();

    // Every key the module opened or created is closed once, and it closes
    // no key it did not get.
    void ExpectEveryKeyClosed() const;

    EmulatedHost host;
};
