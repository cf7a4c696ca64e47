# Tests of the frame list's commands through the real main window (offscreen), and of the
# file-list writer.
find_package(Qt6 REQUIRED COMPONENTS Test)
fw_add_test(test_framelist_gui
    ${CMAKE_SOURCE_DIR}/tests/support/AppTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameListFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditCommandsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DropTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DurationEditTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CapacityTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileListSaveTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileListOpenTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProjectWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UndoWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MoveByDragTest.cpp
    LIBS fw_app fw_framelist_gui Qt6::Test)
fw_add_test(test_filelist_write ${CMAKE_CURRENT_LIST_DIR}/FileListWriterTest.cpp LIBS fw_framelist)
# Not a test: a drag source for dropping files onto the real program under Xvfb
# (xvfb_drop.sh).
add_executable(fw_drag_source ${CMAKE_CURRENT_LIST_DIR}/DragSource.cpp)
target_link_libraries(fw_drag_source PRIVATE Qt6::Widgets)
# The frame document against the window's list, command by command.
fw_add_test(test_document_window
    ${CMAKE_SOURCE_DIR}/tests/support/AppTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameListFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocumentAgainstWindowTest.cpp
    LIBS fw_app fw_framelist_gui Qt6::Test)
# The timeline strip over a frame document, offscreen, with its sound row.
fw_add_test(test_timeline
    ${CMAKE_SOURCE_DIR}/tests/support/QtTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimelineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimelineSoundTest.cpp
    LIBS fw_framelist_gui fw_testsupport Qt6::Test)
# The frame document as a Qt list model, and a list box showing it.
fw_add_test(test_frame_list_model
    ${CMAKE_SOURCE_DIR}/tests/support/QtTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameListModelTest.cpp
    LIBS fw_framelist_gui Qt6::Test)
