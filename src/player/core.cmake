# fw_player: opening and decoding a movie with FFmpeg (animated WebP with libwebp), conversion to 32-bit RGB and the timing of
# playback against a replaceable clock, or against the sound output while the movie's sound plays. No Qt.
add_library(fw_player STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DeviceError.h
    ${CMAKE_CURRENT_LIST_DIR}/PlayerClock.h
    ${CMAKE_CURRENT_LIST_DIR}/PlayerClock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundClock.h
    ${CMAKE_CURRENT_LIST_DIR}/SoundClock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlaybackTimeline.h
    ${CMAKE_CURRENT_LIST_DIR}/PlaybackTimeline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MovieFile.h
    ${CMAKE_CURRENT_LIST_DIR}/MovieFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebpAnimation.h
    ${CMAKE_CURRENT_LIST_DIR}/WebpAnimation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameConverter.h
    ${CMAKE_CURRENT_LIST_DIR}/FrameConverter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MovieAudio.h
    ${CMAKE_CURRENT_LIST_DIR}/MovieAudio.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MoviePlayback.h
    ${CMAKE_CURRENT_LIST_DIR}/MoviePlayback.cpp)
target_link_libraries(fw_player PUBLIC fw_common fw_sound PkgConfig::FFMPEG PkgConfig::WEBP)
