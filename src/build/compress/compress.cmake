# The compression half of the AVI layer (compressors on libavcodec, the compressed stream, the
# options seam and its model) and the compressed build; part of fw_build. The DIB decoder of
# fw_display turns each frame into a picture for the encoders.
target_sources(fw_build PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AviCompress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Compressors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VideoEncoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EncoderThread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CompressedStream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SaveOptions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CompressOptions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CompressedBuild.cpp)
target_link_libraries(fw_build PUBLIC fw_display PkgConfig::FFMPEG)
