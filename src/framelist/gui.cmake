# fw_framelist_gui: the frame document as a Qt list model, dropped files, the duration box, the
# file-list commands with their dialogs, and the timeline of holds with its soundtrack's row.
add_library(fw_framelist_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DroppedFiles.h
    ${CMAKE_CURRENT_LIST_DIR}/DroppedFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DurationEdit.h
    ${CMAKE_CURRENT_LIST_DIR}/DurationEdit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileListCommands.h
    ${CMAKE_CURRENT_LIST_DIR}/FileListCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileListDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/FileListDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameListModel.h
    ${CMAKE_CURRENT_LIST_DIR}/FrameListModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NormalFile.h
    ${CMAKE_CURRENT_LIST_DIR}/NormalFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OwnFrames.h
    ${CMAKE_CURRENT_LIST_DIR}/OwnFrames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RefusedNames.h
    ${CMAKE_CURRENT_LIST_DIR}/RefusedNames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Timeline.h
    ${CMAKE_CURRENT_LIST_DIR}/Timeline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PeaksReader.h
    ${CMAKE_CURRENT_LIST_DIR}/PeaksReader.cpp)
target_link_libraries(fw_framelist_gui
    PUBLIC fw_framelist fw_display_gui fw_display fw_controls fw_common Qt6::Widgets)
