// One cycle of a plug-in's whole life in the host, as the host lives it from
// start to exit, done again and again in one process: LoadLibrary, Version,
// Init, Enumerate, a document window (WM_MDICREATE), an invocation over a
// region with OK, another with Remove, Terminate, FreeLibrary. After each
// cycle the module must hold nothing: every resource it took is given back,
// no block opens by name, its old hook is gone, no window is left over, the
// module is out of the process, and the score outside the region is as it
// was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/watch/resource_counts.h"
#include "tests/windows/reliability/reliability_host.h"

struct CycleChoices {
    std::int32_t hostNumber = 5;
    // A maximised document puts its system-menu icon in front of the menu
    // bar, and the Plug-ins menu moves one place on.
    bool maximised = false;
    SelectionRegion region{};
    ValidEntries entries;
};

// Random choices inside measures 2 to 9, partial measures included.
CycleChoices RandomCycleChoices(SeededRandom& random);

// Something done to a cycle from outside, to show that its checks see what
// they are there for. Each step runs at its point of the cycle, when set.
struct CycleMeddling {
    std::function<void(EmulatedHost& host)> afterInit;
    // After every check of the cycle, the module unloaded: a meddling undoes
    // what it did here.
    std::function<void()> afterChecks;
};

struct CycleOutcome {
    Problems problems;
    ResourceBalance balance;
    std::size_t recordsWritten = 0;  // by the ramp of the OK
    std::size_t recordsRemoved = 0;  // reported by Remove
    // For the run's figures; each of them is also among the problems.
    std::size_t faults = 0;         // hardware faults in the process
    std::size_t leaks = 0;          // objects held, left over or given back twice
    std::size_t recordsLost = 0;    // changes outside the region
    // Windows of the host's thread once the module is gone, the host's own
    // included: as many as before the cycle.
    std::size_t threadWindows = 0;
};

// Every window of this thread, children included.
std::size_t CountThreadWindows();

// Puts records into measures that no cycle's region reaches, and nothing
// else. They must come through every cycle unchanged; each cycle leaves the
// document holding only them again.
void PlaceSentinelRecords();

CycleOutcome RunCycle(EmulatedHost& host, const CycleChoices& choices,
                      const CycleMeddling& meddling = {});
