# fw_display: the widget-free half of the display: the bitmap test, the preview reader, the DIB
# decoder and the drawing layer with its surface. Standard C++ and FFmpeg only; includes src/image
# (frames from any image) and src/common.
add_library(fw_display STATIC
    ${CMAKE_CURRENT_LIST_DIR}/BitmapTest.h
    ${CMAKE_CURRENT_LIST_DIR}/BitmapTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DibFormat.h
    ${CMAKE_CURRENT_LIST_DIR}/DibFormat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DibDecoder.h
    ${CMAKE_CURRENT_LIST_DIR}/DibDecoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawDib.h
    ${CMAKE_CURRENT_LIST_DIR}/DrawDib.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameBox.h
    ${CMAKE_CURRENT_LIST_DIR}/FrameBox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameReadAhead.h
    ${CMAKE_CURRENT_LIST_DIR}/FrameReadAhead.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThumbnailCache.h
    ${CMAKE_CURRENT_LIST_DIR}/ThumbnailCache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreviewImage.h
    ${CMAKE_CURRENT_LIST_DIR}/PreviewImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreviewRender.h
    ${CMAKE_CURRENT_LIST_DIR}/PreviewRender.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegularFile.h
    ${CMAKE_CURRENT_LIST_DIR}/RegularFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Surface.h
    ${CMAKE_CURRENT_LIST_DIR}/Surface.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OnionSkin.h
    ${CMAKE_CURRENT_LIST_DIR}/OnionSkin.cpp)
find_package(Threads REQUIRED)
target_link_libraries(fw_display PUBLIC fw_image fw_common PkgConfig::FFMPEG Threads::Threads)
# Nothing here is a Qt object.
set_target_properties(fw_display PROPERTIES AUTOMOC OFF)
