# Cross-builds for 64-bit Windows with Debian's MinGW-w64 compilers (the
# "posix" variants: std::thread and std::mutex need their threading model).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HRG_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HRG_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HRG_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HRG_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW tree only: the host's /usr/include
# holds glibc's headers, which would hide MinGW's. The header-only libraries
# the build needs are made visible on their own (cmake/Windows.cmake).
set(CMAKE_FIND_ROOT_PATH /usr/${HRG_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
