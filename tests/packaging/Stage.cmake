# cmake -DBUILD=build-folder -DSTAGE=folder -P Stage.cmake: installs into a fresh staging folder
# with prefix /usr, as a package would.
file(REMOVE_RECURSE ${STAGE})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
