# The compression-options dialog, driven offscreen, alone, behind AVISaveOptions and in the
# progress window's compressed build.
fw_add_test(test_compress_dialog ${CMAKE_CURRENT_LIST_DIR}/CompressDlgTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/QtTestMain.cpp
    LIBS fw_build_gui fw_compress_testsupport)
