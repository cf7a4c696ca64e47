# fw_display_gui: the Qt side of the display: the owner-drawn list box and the drawing of the
# frame list's entries, and the preview's painting.
add_library(fw_display_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Colors.h
    ${CMAKE_CURRENT_LIST_DIR}/ListCanvas.h
    ${CMAKE_CURRENT_LIST_DIR}/ListCanvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListDraw.h
    ${CMAKE_CURRENT_LIST_DIR}/ListDraw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListBox.h
    ${CMAKE_CURRENT_LIST_DIR}/ListBox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Preview.h
    ${CMAKE_CURRENT_LIST_DIR}/Preview.cpp)
target_link_libraries(fw_display_gui PUBLIC fw_display fw_common Qt6::Widgets)
