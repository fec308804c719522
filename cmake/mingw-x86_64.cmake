# The same sources as 64-bit Windows binaries. They are never shipped: they
# run the Windows tests on machines that cannot execute 32-bit code, where
# only the 64-bit Wine loader works.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LS_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
