# fw_fuzz_bodies: the bodies of the fuzz targets, shared by the libFuzzer programs (fuzz/) and
# the regression test of kept inputs (tests/fuzz). Included from both, so it is made once.
if(NOT TARGET fw_fuzz_bodies)
    add_library(fw_fuzz_bodies STATIC
        ${CMAKE_CURRENT_LIST_DIR}/FuzzTargets.h
        ${CMAKE_CURRENT_LIST_DIR}/FuzzTargets.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FuzzFile.h
        ${CMAKE_CURRENT_LIST_DIR}/FuzzFile.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PreviewFuzz.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DibDecoderFuzz.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DibFuzz.cpp
        ${CMAKE_CURRENT_LIST_DIR}/IntListFuzz.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FileListFuzz.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PlayerFuzz.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ImageFuzz.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ProjectFuzz.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ConcatFuzz.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CliFuzz.cpp
        ${CMAKE_CURRENT_LIST_DIR}/AnimationFuzz.cpp
        ${CMAKE_CURRENT_LIST_DIR}/SoundFuzz.cpp)
    target_include_directories(fw_fuzz_bodies PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(fw_fuzz_bodies PUBLIC fw_display fw_framelist fw_builder fw_player
                          fw_image fw_cli fw_sound)
    set_target_properties(fw_fuzz_bodies PROPERTIES AUTOMOC OFF)
endif()
