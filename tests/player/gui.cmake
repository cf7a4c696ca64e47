fw_add_test(test_player_gui
    ${CMAKE_SOURCE_DIR}/tests/support/QtTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AviTestWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TestMovies.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MediaPlayerTest.cpp
    LIBS fw_player_gui)
