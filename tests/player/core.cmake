fw_add_test(test_player_core
    ${CMAKE_CURRENT_LIST_DIR}/AviTestWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TestMovies.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlaybackTimelineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameConverterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MovieFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MoviePlaybackTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MovieTimesTest.cpp
    LIBS fw_player)

# Files of our own AVI layer (fw_avi), played back.
fw_add_test(test_player_our_avi
    ${CMAKE_CURRENT_LIST_DIR}/AviTestWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TestMovies.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OurAviFilesTest.cpp
    LIBS fw_player fw_avi)

# The clock of a play with sound, against a recording sound output.
fw_add_test(test_sound_clock ${CMAKE_CURRENT_LIST_DIR}/SoundClockTest.cpp LIBS fw_player)
