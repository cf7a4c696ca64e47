# Core: the integer list and its filer.
add_library(fw_framelist STATIC IntList.cpp Filer.cpp)
target_link_libraries(fw_framelist PUBLIC fw_common)
target_sources(fw_framelist PRIVATE FileListWriter.cpp)
target_sources(fw_framelist PRIVATE FileList.cpp)
target_sources(fw_framelist PRIVATE Project.cpp)
target_sources(fw_framelist PRIVATE PlaySchedule.cpp)
target_sources(fw_framelist PRIVATE ConcatScript.cpp)
target_sources(fw_framelist PRIVATE BuildInputs.cpp)
# Orders of names and of play, numbered series and the images of a folder.
target_sources(fw_framelist PRIVATE NameOrder.cpp NumberedSeries.cpp PlayOrder.cpp FolderImages.cpp)
# The folder's images are found by the bitmap test a drop uses.
target_link_libraries(fw_framelist PUBLIC fw_display)
# The frame document: the list with its fields, its edits as steps of a history, its files.
target_sources(fw_framelist PRIVATE FrameDocument.cpp DocumentCommands.cpp DocumentHistory.cpp
    DocumentFiles.cpp)
# Animations and movies split into their pictures, read by the image reader's animation frames.
target_sources(fw_framelist PRIVATE SplitAnimations.cpp)
# Where each frame stands on the timeline, and what an edit moves there.
target_sources(fw_framelist PRIVATE TimelineLayout.cpp)
# Where a soundtrack's samples fall on the timeline, read into its waveform's peaks.
target_sources(fw_framelist PRIVATE SoundLane.cpp)
target_link_libraries(fw_framelist PUBLIC fw_sound)
