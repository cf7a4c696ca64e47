# Tests of the progress window, driven offscreen with the dialog service answered in code.
fw_add_test(test_buildwnd ${CMAKE_CURRENT_LIST_DIR}/BuildWndTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/QtTestMain.cpp
    LIBS fw_build_gui fw_build_testsupport)
# The compression-options dialog.
include(${CMAKE_CURRENT_LIST_DIR}/compress/gui.cmake)
# Hostile names and file lists through the frame list's own commands.
fw_add_test(test_hostile_list_gui ${CMAKE_SOURCE_DIR}/tests/support/QtTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostileListGuiTest.cpp LIBS fw_framelist_gui fw_build_testsupport)
