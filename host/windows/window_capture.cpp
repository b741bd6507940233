/*
 * Saves a picture of a window, frame included, as a 24-bit BMP file. CaptureWindowToBmp has the
 * window repainted, copies it into a bitmap whose memory it can read, and passes the pixels to
 * WriteBmp. Both use the same bottom-up rows of RowBytes each, so the pixels go to the file
 * unchanged.
 */
#include "host/windows/window_capture.h"

#include <cstdio>
#include <vector>

namespace {

// BMP rows are padded to whole 32-bit words.
int RowBytes(int width)
{
    // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and gets 16, while a width of 4
    // needs 12 and keeps them.
    return (width * 3 + 3) & ~3;
}

bool WriteBmp(const std::string& path, int width, int height, const std::vector<BYTE>& pixels)
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(pixels.size());
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                         std::fwrite(&info, sizeof info, 1, out) == 1 &&
                         std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    // The file is closed first, whether or not the writes worked. Closing counts towards success
    // because buffered data may reach the disk only then.
    return std::fclose(out) == 0 && written;
}

}  // namespace

// Wine's PrintWindow leaves out the frame and the child controls, so the
// picture is copied from the window's own device context once everything
// has been painted.
bool CaptureWindowToBmp(HWND window, const std::string& path)
{
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HDC source = GetWindowDC(window);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != FALSE;
        // GDI may still hold the copy in its queue; flushing makes sure that the pixels are there
        // before `bits` is read.
        GdiFlush();
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, old);
    }
    std::vector<BYTE> pixels;
    if (copied) {
        const BYTE* start = static_cast<const BYTE*>(bits);
        // The memory behind `bits` belongs to the bitmap and goes with it, so the pixels are
        // copied out before DeleteObject.
        pixels.assign(start, start + static_cast<size_t>(RowBytes(width)) * height);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return copied && WriteBmp(path, width, height, pixels);
}
