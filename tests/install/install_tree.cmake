# Installs the build BUILD into PREFIX (inside TREE), afresh; makes an empty home folder TREE/home
# and a prefix TREE/bare holding only the binary.
file(REMOVE_RECURSE "${TREE}")
file(MAKE_DIRECTORY "${TREE}/home" "${TREE}/bare/bin")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
file(COPY "${PREFIX}/bin/laneguard" DESTINATION "${TREE}/bare/bin")
