# fw_image: the image reader. Any still image FFmpeg decodes becomes a standard DIB; it runs on
# libavformat, libavcodec and libswscale (animated WebP on libwebp's demux library, PNG data
# measured with zlib, HEIC and AVIF on libheif) and includes nothing but src/common.
add_library(fw_image STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ImageReader.h
    ${CMAKE_CURRENT_LIST_DIR}/ImageReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageReduced.h
    ${CMAKE_CURRENT_LIST_DIR}/ImageReduced.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageDecode.h
    ${CMAKE_CURRENT_LIST_DIR}/ImageDecode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageHeader.h
    ${CMAKE_CURRENT_LIST_DIR}/ImageHeader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageOrientation.h
    ${CMAKE_CURRENT_LIST_DIR}/ImageOrientation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageWalk.h
    ${CMAKE_CURRENT_LIST_DIR}/ImageWalk.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PngData.h
    ${CMAKE_CURRENT_LIST_DIR}/PngData.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PngRows.h
    ${CMAKE_CURRENT_LIST_DIR}/PngRows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Adler32.h
    ${CMAKE_CURRENT_LIST_DIR}/Adler32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageSource.h
    ${CMAKE_CURRENT_LIST_DIR}/ImageSource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebpAnimation.h
    ${CMAKE_CURRENT_LIST_DIR}/WebpAnimation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HeifImage.h
    ${CMAKE_CURRENT_LIST_DIR}/HeifImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageDib.h
    ${CMAKE_CURRENT_LIST_DIR}/ImageDib.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BmpMasks.h
    ${CMAKE_CURRENT_LIST_DIR}/BmpMasks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SourceInput.h
    ${CMAKE_CURRENT_LIST_DIR}/AnimationFrames.h
    ${CMAKE_CURRENT_LIST_DIR}/AnimationFrames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PngEncode.h
    ${CMAKE_CURRENT_LIST_DIR}/PngEncode.cpp)
find_package(ZLIB REQUIRED) # PNG image data is measured before it is decoded
target_link_libraries(fw_image PUBLIC fw_common PkgConfig::FFMPEG PkgConfig::WEBP PRIVATE ZLIB::ZLIB
    PkgConfig::HEIF)
set_target_properties(fw_image PROPERTIES AUTOMOC OFF)
target_sources(fw_image PRIVATE ${CMAKE_CURRENT_LIST_DIR}/LibraryLog.h
    ${CMAKE_CURRENT_LIST_DIR}/LibraryLog.cpp)
