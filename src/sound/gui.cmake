# fw_sound_gui: the Qt side of the sound, the computer's audio device as a sound output (Qt
# Multimedia's QAudioSink).
add_library(fw_sound_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/QtSoundOutput.h
    ${CMAKE_CURRENT_LIST_DIR}/QtSoundOutput.cpp)
target_link_libraries(fw_sound_gui PUBLIC fw_sound Qt6::Multimedia)
