# fw_build: the AVI library layer (our own RIFF/AVI writer), the bitmap reader TDIB and the
# builders. Widget-free; the progress window, the command-line tool and the tests build on it.
add_library(fw_build STATIC
    ${CMAKE_CURRENT_LIST_DIR}/avi/WinTypes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/avi/Avi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/avi/AviFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/avi/AviIndex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/avi/AviOutput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/avi/AviWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Dib.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AviBuilder.cpp)
target_link_libraries(fw_build PUBLIC fw_common)
# The compressors and the compressed build.
include(${CMAKE_CURRENT_LIST_DIR}/compress/compress.cmake)
