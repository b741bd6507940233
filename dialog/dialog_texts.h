// The texts of the tempo dialog's message boxes. Platform-free, so that the
// generator of the JavaScript fronts' constants (wasm/write_engine_constants.cpp)
// takes the same bytes as the dialog that shows them.
#pragma once

constexpr char CONFIRM_REMOVE_TEXT[] = "Remove all tempo data within the selected region?";
constexpr char CONFIRM_REMOVE_CAPTION[] = "Are you sure?";

constexpr char REMOVED_COUNT_FORMAT[] = "%d tempo data item%s removed";
constexpr char REMOVED_COUNT_CAPTION[] = "Remove Information";
constexpr char REMOVED_ONE[] = " was";
constexpr char REMOVED_MANY[] = "s were";
// The longest text the format can give: a 16-bit count at its widest.
constexpr char REMOVED_COUNT_LONGEST[] = "-32768 tempo data items were removed";

constexpr char RANGE_ERROR_FORMAT[] =
    "The %s value is out of range. Only values between %d and %d are allowed.";
constexpr char RANGE_ERROR_CAPTION[] = "Out of range error";
constexpr char RANGE_ERROR_START_NAME[] = "start";
constexpr char RANGE_ERROR_STOP_NAME[] = "stop";
// The longest name and two 16-bit bounds at their widest.
constexpr char RANGE_ERROR_LONGEST[] =
    "The start value is out of range. Only values between -32768 and -32768 are allowed.";

constexpr char SAME_TEMPO_TEXT[] = "Start tempo is the same as stop tempo.";
constexpr char SAME_TEMPO_CAPTION[] = "No Tempo Change";
