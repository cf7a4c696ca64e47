# Tests of the compressors, the compressed stream, the options seam and the compressed build.
# Every compressed file they make is decoded again with libavformat and libavcodec.
add_library(fw_compress_testsupport STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Movie.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BuildHost.cpp)
target_link_libraries(fw_compress_testsupport PUBLIC fw_build fw_build_testsupport)

fw_add_test(test_compress_stream ${CMAKE_CURRENT_LIST_DIR}/CompressedStreamTest.cpp
    LIBS fw_compress_testsupport)
fw_add_test(test_compress_options ${CMAKE_CURRENT_LIST_DIR}/CompressOptionsTest.cpp
    LIBS fw_compress_testsupport)
fw_add_test(test_compressed_build ${CMAKE_CURRENT_LIST_DIR}/CompressedBuildTest.cpp
    LIBS fw_compress_testsupport)
