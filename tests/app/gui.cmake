# Tests of the application shell: the application object, the dialog service, the main window,
# its menus, Options menu and hints.
find_package(Qt6 REQUIRED COMPONENTS Test)
fw_add_test(test_app
    ${CMAKE_SOURCE_DIR}/tests/support/AppTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ApplicationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtDialogsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MenuTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListDrawingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsTest.cpp
    LIBS fw_app Qt6::Test)

# The preview on the main window, its rules, and the BMP corpus selected in the window.
fw_add_test(test_preview
    ${CMAKE_SOURCE_DIR}/tests/support/AppTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreviewTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreviewRulesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreviewCorpusTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageDropTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ByteNamesTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/display/DibFixtures.cpp
    LIBS fw_app Qt6::Test)

# The Build AVI menu through the real window: builds, auto-play in a loop, and a build's effect
# on the window's other commands and its close.
fw_add_test(test_build_commands
    ${CMAKE_SOURCE_DIR}/tests/support/AppTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BuildCommandsFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BuildCommandsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BuildPlaybackTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BuildDuringBuildTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BuildCompressedTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OwnFramesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MovieShapeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImportFramesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowSoundTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MovieSoundTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowSoundRowTest.cpp
    LIBS fw_app fw_builder_testsupport Qt6::Test)
target_compile_definitions(test_build_commands PRIVATE FW_CLI_BINARY="$<TARGET_FILE:flickwright-build>")
add_dependencies(test_build_commands flickwright-build)

# The newer Options items, the status line and playing the list without a build.
fw_add_test(test_window_view
    ${CMAKE_SOURCE_DIR}/tests/support/AppTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowViewTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlayTimeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FittedPreviewTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/display/DibFixtures.cpp
    LIBS fw_app Qt6::Test)

# The window at a device pixel ratio of 2 (QT_SCALE_FACTOR, set before the application starts).
fw_add_test(test_window_hidpi
    ${CMAKE_SOURCE_DIR}/tests/support/AppTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HiDpiTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/display/DibFixtures.cpp
    LIBS fw_app Qt6::Test)

# The timeline, tile holds, onion skin and stepping keys, the first start's size and the list
# column's width, through the real window.
fw_add_test(test_window_timeline
    ${CMAKE_SOURCE_DIR}/tests/support/AppTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowTimelineTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/display/DibFixtures.cpp
    LIBS fw_app Qt6::Test)

# The soundtrack heard under Play Frames and Scrub Sound, through a recording sound output.
fw_add_test(test_play_sound
    ${CMAKE_SOURCE_DIR}/tests/support/AppTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlaySoundTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/display/DibFixtures.cpp
    LIBS fw_app fw_testsupport Qt6::Test)
