# fw_sound: soundtracks read through FFmpeg (libavformat, libavcodec, libswresample) for the
# movie writers and the waveform. Standard C++ only; it includes nothing but src/common.
add_library(fw_sound STATIC
    ${CMAKE_CURRENT_LIST_DIR}/SoundFile.h
    ${CMAKE_CURRENT_LIST_DIR}/SoundFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MovieSound.h
    ${CMAKE_CURRENT_LIST_DIR}/MovieSound.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundPeaks.h
    ${CMAKE_CURRENT_LIST_DIR}/SoundPeaks.cpp)
target_link_libraries(fw_sound PUBLIC fw_common PkgConfig::FFMPEG PkgConfig::SWRESAMPLE)
set_target_properties(fw_sound PROPERTIES AUTOMOC OFF)
