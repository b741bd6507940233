# Native builds of the engine and its tests run under ASan and UBSan, with
# every UBSan finding fatal, so that an overflow or a division by zero fails.
add_library(native_checks INTERFACE)
target_compile_options(native_checks INTERFACE
    -Wall -Wextra -Werror
    -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
target_link_options(native_checks INTERFACE -fsanitize=address,undefined)

find_package(GTest REQUIRED)
