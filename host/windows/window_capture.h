// Saves what a window shows, frame and caption included, as a 24-bit BMP.
#pragma once

#include <windows.h>

#include <string>

// Repaints the window and its controls first. False when the picture could
// not be taken or written.
bool CaptureWindowToBmp(HWND window, const std::string& path);
