# fw_sound: soundtracks read through FFmpeg (libavformat, libavcodec, libswresample) for the
# movie writers and the waveform, and the interface a play's sound goes out through. Standard
# C++ only; it includes nothing but src/common.
add_library(fw_sound STATIC
    ${CMAKE_CURRENT_LIST_DIR}/SoundFile.h
    ${CMAKE_CURRENT_LIST_DIR}/SoundFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MovieSound.h
    ${CMAKE_CURRENT_LIST_DIR}/MovieSound.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundPeaks.h
    ${CMAKE_CURRENT_LIST_DIR}/SoundPeaks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundOutput.h)
target_link_libraries(fw_sound PUBLIC fw_common PkgConfig::FFMPEG PkgConfig::SWRESAMPLE)
set_target_properties(fw_sound PROPERTIES AUTOMOC OFF)
