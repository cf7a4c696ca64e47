# fw_builder: the bitmap reader TDIB and the builders shared by the progress window and the
# command-line tool (uncompressed and compressed), writing through the movie writers of
# src/compress. Widget-free; includes src/avi, src/compress, src/display, src/image, src/framelist and
# src/common.
add_library(fw_builder STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Dib.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AviBuilder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BuildJob.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameFit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OutputSize.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BuildFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BuildPipeline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WriteThread.cpp)
target_link_libraries(fw_builder PUBLIC fw_avi fw_compress fw_display fw_image fw_framelist fw_common)
set_target_properties(fw_builder PROPERTIES AUTOMOC OFF)
