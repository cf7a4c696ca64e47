# fw_player_gui: the invisible player component of the main window and the movie window it opens;
# a movie's sound plays on the audio device (fw_sound_gui).
add_library(fw_player_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/MediaPlayer.h
    ${CMAKE_CURRENT_LIST_DIR}/MediaPlayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MovieWnd.h
    ${CMAKE_CURRENT_LIST_DIR}/MovieWnd.cpp)
target_link_libraries(fw_player_gui PUBLIC fw_player fw_sound_gui Qt6::Widgets)
