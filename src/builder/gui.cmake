# fw_builder_gui: the progress window TBuildWnd, which runs the core builder with itself as
# sink, and the compression-options dialog the window's builds are handed.
add_library(fw_builder_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Fbwnd.h
    ${CMAKE_CURRENT_LIST_DIR}/Fbwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CompressDlg.h
    ${CMAKE_CURRENT_LIST_DIR}/CompressDlg.cpp)
target_link_libraries(fw_builder_gui PUBLIC fw_builder fw_controls fw_framelist fw_common Qt6::Widgets)
