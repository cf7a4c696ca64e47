# Tests of the display's Qt side: the frame list's drawing and the owner-drawn list box.
find_package(Qt6 REQUIRED COMPONENTS Test)
fw_add_test(test_listdraw
    ${CMAKE_SOURCE_DIR}/tests/support/QtTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListDrawTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListBoxTest.cpp
    LIBS fw_display_gui fw_framelist_gui Qt6::Test)
