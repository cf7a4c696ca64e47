# fw_avi: our RIFF/AVI 1.0 and OpenDML writer behind the AVIFile-style calls (status codes,
# 0 = success). Standard C++ only; it includes nothing but src/common.
add_library(fw_avi STATIC
    ${CMAKE_CURRENT_LIST_DIR}/WaveFormat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Avi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AviFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AviIndex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AviOutput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AviWriter.cpp)
target_link_libraries(fw_avi PUBLIC fw_common)
set_target_properties(fw_avi PROPERTIES AUTOMOC OFF)
