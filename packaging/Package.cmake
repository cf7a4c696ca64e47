# The Debian package, made by `cpack -G DEB` in the build folder from what `cmake --install`
# installs. Its dependencies are computed from the programs by dpkg-shlibdeps, so they name the
# run-time libraries the binaries link and nothing needed only to build them.
set(FW_PACKAGE_MAINTAINER "The Flickwright authors <flickwright@users.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME flickwright)
set(CPACK_PACKAGE_VENDOR "The Flickwright authors")
set(CPACK_PACKAGE_CONTACT "${FW_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build a video from an ordered list of still images")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Flickwright turns an ordered list of still images into a video. Each entry of the list is "
    "one frame with a flip duration, the number of frame periods it stays on screen; a frame's "
    "pixels are stored once however long it stays. The window edits the list with a preview "
    "of each frame and builds the video uncompressed or through a compressor; "
    "flickwright-build does the same from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/flickwright/flickwright")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
