// The module links without any C runtime, but the compiler may still emit
// calls to these two for structure copies and clears.
#include <stddef.h>

extern "C" void* memcpy(void* destination, const void* source, size_t count)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    const unsigned char* in = static_cast<const unsigned char*>(source);
    while (count--)
        *out++ = *in++;
    return destination;
}

extern "C" void* memset(void* destination, int value, size_t count)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    while (count--)
        *out++ = static_cast<unsigned char>(value);
    return destination;
}
