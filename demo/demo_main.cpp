// The demo program, build/windows/demo/FINALE.EXE: the main job of
// scripts/demo (demo/demo_run.h). Its options are the script's, but --out
// names a folder as Windows does (Z:\...); scripts/demo passes it so.
#include <fcntl.h>
#include <io.h>

#include "demo/demo_run.h"

int main(int argc, char** argv)
{
    // Its output goes to a Linux terminal or file: plain line ends, as in
    // the files it writes.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return RunDemo(arguments, DemoEnvironment{}, nullptr);
}
