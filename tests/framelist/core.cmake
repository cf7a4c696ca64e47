# Tests for src/framelist.
fw_add_test(test_intlist IntListTest.cpp IntListStreamTest.cpp LIBS fw_framelist)
fw_add_test(test_filelist_read FileListTest.cpp LIBS fw_framelist)
fw_add_test(test_project ProjectTest.cpp LIBS fw_framelist)
fw_add_test(test_play_schedule PlayScheduleTest.cpp LIBS fw_framelist)
fw_add_test(test_concat ConcatScriptTest.cpp LIBS fw_framelist fw_testsupport)
fw_add_test(test_name_order NameOrderTest.cpp NumberedSeriesTest.cpp PlayOrderTest.cpp
    LIBS fw_framelist)
fw_add_test(test_folder_images FolderImagesTest.cpp LIBS fw_framelist fw_testsupport)
fw_add_test(test_frame_document FrameDocumentTest.cpp DocumentFilesTest.cpp
    LIBS fw_framelist fw_testsupport)
fw_add_test(test_document_memory DocumentMemoryTest.cpp LIBS fw_framelist)
fw_add_test(test_timeline_layout TimelineLayoutTest.cpp LIBS fw_framelist)
fw_add_test(test_sound_lane SoundLaneTest.cpp LIBS fw_framelist fw_testsupport)
