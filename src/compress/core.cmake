# fw_compress: the compressors on libavcodec, the compressed stream behind the AVI calls, the
# options seam (AVISaveOptions) and its model; the movie writers, one per container kind, and
# the table that picks one. Includes src/avi, src/display (the DIB decoder turns each frame
# into a picture for the encoders) and src/common.
add_library(fw_compress STATIC
    ${CMAKE_CURRENT_LIST_DIR}/AviCompress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Compressors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VideoEncoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EncoderThread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameEncoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CompressedStream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SaveOptions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CompressOptions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MovieFormats.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AviMovie.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FramePicture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MovieCodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EncodedMovie.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LavfMovie.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundEncoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FilterGraph.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameWorkers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GifMerge.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GifMovie.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ApngMovie.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebpMovie.cpp)
target_link_libraries(fw_compress PUBLIC fw_avi fw_display fw_sound fw_common PkgConfig::FFMPEG
    PkgConfig::WEBPENC)
set_target_properties(fw_compress PROPERTIES AUTOMOC OFF)
