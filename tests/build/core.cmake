# Tests of the widget-free build code. fw_build_testsupport holds the independent readers (a RIFF
# walker, libavformat demuxing) and the fixtures made in code; the CLI tests use it too.
add_library(fw_build_testsupport STATIC
    ${CMAKE_CURRENT_LIST_DIR}/AviCheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Demux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Fixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RiffWalker.cpp)
target_include_directories(fw_build_testsupport PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(fw_build_testsupport PUBLIC FW_TESTDATA="${FW_TESTDATA}")
target_link_libraries(fw_build_testsupport PUBLIC PkgConfig::FFMPEG GTest::gtest)

fw_add_test(test_avi ${CMAKE_CURRENT_LIST_DIR}/AviLayerTest.cpp LIBS fw_build fw_build_testsupport)
fw_add_test(test_dib ${CMAKE_CURRENT_LIST_DIR}/DibTest.cpp LIBS fw_build fw_build_testsupport)
fw_add_test(test_builder ${CMAKE_CURRENT_LIST_DIR}/BuilderTest.cpp LIBS fw_build fw_build_testsupport)
# Failing disks under builds and file-list saves.
fw_add_test(test_failing_disk ${CMAKE_CURRENT_LIST_DIR}/FailingDiskTest.cpp
    LIBS fw_build fw_framelist fw_build_testsupport)
# Hostile inputs through the bitmap test, the preview, TDIB, the builder, the file lists and
# the player.
fw_add_test(test_hostile_input ${CMAKE_CURRENT_LIST_DIR}/HostileInputTest.cpp
    LIBS fw_build fw_display fw_framelist fw_player fw_build_testsupport)
# The compressors, the compressed stream and the compressed build.
include(${CMAKE_CURRENT_LIST_DIR}/compress/compress.cmake)
