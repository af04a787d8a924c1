# Warnings as errors on our own targets only; third-party headers come in as SYSTEM.
function(zefro_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
      -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
      -Wnull-dereference -Wdouble-promotion -Wformat=2)
    # GCC 12's address instrumentation makes it see an uninitialised value inside std::regex
    # that is not there; in that build the warning stays a warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND ZEFRO_SANITIZE MATCHES "address")
      target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized)
    endif()
  endif()
endfunction()
