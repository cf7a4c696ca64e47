# Tests of the frame list's commands through the real main window (offscreen), and of the
# file-list writer.
find_package(Qt6 REQUIRED COMPONENTS Test)
fw_add_test(test_framelist_gui
    ${CMAKE_CURRENT_LIST_DIR}/GuiTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameListFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditCommandsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DropTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DurationEditTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CapacityTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileListSaveTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileListOpenTest.cpp
    LIBS fw_app fw_framelist_gui Qt6::Test)
fw_add_test(test_filelist_write ${CMAKE_CURRENT_LIST_DIR}/FileListWriterTest.cpp LIBS fw_framelist)
