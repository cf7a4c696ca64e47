# fw_build_gui: the Qt side of the build: the progress window TBuildWnd, which runs the core
# builder with itself as host.
add_library(fw_build_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Fbwnd.h
    ${CMAKE_CURRENT_LIST_DIR}/Fbwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CompressDlg.h
    ${CMAKE_CURRENT_LIST_DIR}/CompressDlg.cpp)
target_link_libraries(fw_build_gui PUBLIC fw_build fw_controls fw_framelist fw_common Qt6::Widgets)
