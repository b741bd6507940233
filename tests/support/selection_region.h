// The host's region record as the tests and the demo hand it to the module.
#pragma once

#include <cstdint>
#include <cstring>

#include "shell/host_interface.h"

// The bytes the module never reads hold this, so that a read of them shows.
constexpr unsigned char SELECTION_UNREAD_MARKER = 0xA5;

inline SelectionRegion MakeSelectionRegion(std::int16_t startMeasure, std::int32_t startPosition,
                                           std::int16_t endMeasure, std::int32_t endPosition)
{
    SelectionRegion region;
    std::memset(&region, SELECTION_UNREAD_MARKER, sizeof region);
    region.startMeasure = startMeasure;
    region.startPosition = startPosition;
    region.endMeasure = endMeasure;
    region.endPosition = endPosition;
    return region;
}
