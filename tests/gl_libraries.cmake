# Which GL libraries a binary loads, by the dynamic loader's own list (ldd: what it links and
# what those pull in). With -DGL=OFF the binary must load none of GL, GLES, EGL, GLX or GLFW;
# with -DGL=ON it must load one, which shows the pattern still finds them.
#   cmake -DBIN=path/to/binary -DGL=ON|OFF -P gl_libraries.cmake
execute_process(COMMAND ldd ${BIN} OUTPUT_VARIABLE loaded RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "ldd ${BIN} failed (${code})")
endif()
string(REGEX MATCHALL "lib(GL|GLX|GLES[^ .]*|EGL|OpenGL|GLdispatch|glfw)\\.so[^ ]*" gl "${loaded}")
list(REMOVE_DUPLICATES gl)
if(GL AND NOT gl)
  message(FATAL_ERROR "${BIN} loads no GL library:\n${loaded}")
elseif(NOT GL AND gl)
  message(FATAL_ERROR "${BIN} loads GL libraries: ${gl}")
endif()
message(STATUS "GL libraries of ${BIN}: ${gl}")
