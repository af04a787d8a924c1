# The program's file version, shown in captions and the about window.
set(ZEFRO_FILE_VERSION "${PROJECT_VERSION}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${CMAKE_BINARY_DIR}/generated/Version.h @ONLY)
add_library(zefro_version INTERFACE)
target_include_directories(zefro_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

# The previous generation's program carries its own version.
set(ZEFRO_OXEL_FILE_VERSION "1.3.0.0")
configure_file(${CMAKE_CURRENT_LIST_DIR}/OxelVersion.h.in ${CMAKE_BINARY_DIR}/generated/OxelVersion.h @ONLY)

# Program files are named so that each generation's program finds the other by pattern
# ("*-1.3*" and "*-3.0*"); a plain-named link beside each is what people start.
function(zefro_program_name target base version)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME "${base}-${version}")
  if(NOT WIN32)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink "${base}-${version}" "$<TARGET_FILE_DIR:${target}>/${base}"
      VERBATIM)
  endif()
endfunction()
