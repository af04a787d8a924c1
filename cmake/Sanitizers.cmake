# Checked builds.
#   -DZEFRO_SANITIZE=address,undefined  every target is compiled and linked with these checks; a
#                                       fault ends the program (no recovery), so a test fails on it.
#   -DZEFRO_FUZZ=ON (clang only)        every library carries libFuzzer's coverage
#                                       (-fsanitize=fuzzer-no-link) with address and undefined
#                                       checks, and the *_libfuzzer programs are built.
set(ZEFRO_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined")
option(ZEFRO_FUZZ "Instrument the libraries for libFuzzer and build the libFuzzer programs (clang)" OFF)

if(ZEFRO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZEFRO_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(NOT ZEFRO_SANITIZE)
    set(ZEFRO_SANITIZE address,undefined)
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(ZEFRO_SANITIZE)
  add_compile_options(-fsanitize=${ZEFRO_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZEFRO_SANITIZE})
  # Every program built here (tests, the simulator, the build's own drawing tool) carries the
  # checks' default options and the suppressions of leaks inside system libraries.
  set(ZEFRO_LSAN_SUPPRESSIONS_FILE ${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp)
  file(READ ${ZEFRO_LSAN_SUPPRESSIONS_FILE} ZEFRO_LSAN_SUPPRESSIONS)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZEFRO_LSAN_SUPPRESSIONS_FILE})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/SanitizerDefaults.cpp.in
    ${CMAKE_BINARY_DIR}/generated/SanitizerDefaults.cpp @ONLY)
endif()

# Tests get more time when every memory access is checked.
if(ZEFRO_SANITIZE)
  set(ZEFRO_TIMEOUT_FACTOR 4)
else()
  set(ZEFRO_TIMEOUT_FACTOR 1)
endif()

# Called once at the end of the top-level list: adds the defaults above to every program.
function(zefro_sanitizer_defaults_everywhere)
  if(NOT ZEFRO_SANITIZE)
    return()
  endif()
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${t} PRIVATE ${CMAKE_BINARY_DIR}/generated/SanitizerDefaults.cpp)
      endif()
    endforeach()
  endwhile()
endfunction()
