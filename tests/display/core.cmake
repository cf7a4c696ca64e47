# Tests of the display's widget-free half: the DIB decoder, the drawing layer and its surface,
# the bitmap test and the preview reader, over hand-made DIBs and the BMP corpus.
fw_add_test(test_display_core
    ${CMAKE_CURRENT_LIST_DIR}/DibFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DibDecoderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BmpSuiteTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawDibTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SurfaceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BitmapTestTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreviewImageTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameBoxTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThumbnailCacheTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OnionSkinTest.cpp
    LIBS fw_display)
set_target_properties(test_display_core PROPERTIES AUTOMOC OFF)
# Photos turned by their EXIF orientation, pictures too large to decode and the memory of a
# large frame, through the display's readers; with the image reader's fixtures, a program of its
# own since the display tests' fixtures have names of their own.
find_package(ZLIB REQUIRED)
fw_add_test(test_display_shown ${CMAKE_CURRENT_LIST_DIR}/ShownFramesTest.cpp
    LIBS fw_display fw_testsupport ZLIB::ZLIB)
set_target_properties(test_display_shown PROPERTIES AUTOMOC OFF)
