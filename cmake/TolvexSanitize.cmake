# Sanitizer builds (`make sanitize` builds with TOLVEX_SANITIZE=address,undefined
# in its own folder). Every library, plug-in, test and program is instrumented;
# each executable carries the run-time options and the leak suppressions
# (cmake/sanitize/lsan.supp), so a test run by hand behaves like one run by
# `make sanitize`.
#
# TOLVEX_SANITIZE=thread gives a ThreadSanitizer build the same way (used by
# hand on the plug-in and thread tests).

set(TOLVEX_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined or thread); empty for none")

if(TOLVEX_SANITIZE)
  if(TOLVEX_FUZZ)
    message(FATAL_ERROR "TOLVEX_SANITIZE and TOLVEX_FUZZ use separate build folders")
  endif()
  add_compile_options(-fsanitize=${TOLVEX_SANITIZE} -fno-omit-frame-pointer -g1)
  # The instrumentation makes g++ 12 see uninitialised reads that are not
  # there (std::regex, std::function): the ordinary build keeps the warning.
  add_compile_options(-Wno-maybe-uninitialized)
  if(TOLVEX_SANITIZE MATCHES "undefined")
    # Every undefined-behaviour report fails the test that caused it.
    add_compile_options(-fno-sanitize-recover=all)
  endif()
  add_link_options(-fsanitize=${TOLVEX_SANITIZE})

  # Run-time options and suppressions, built into every executable.
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/sanitize/lsan.supp _supp_lines)
  set(_supp "")
  foreach(line IN LISTS _supp_lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(APPEND _supp "${line}\\n")
  endforeach()
  set(TOLVEX_LSAN_SUPPRESSIONS "${_supp}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/sanitize/sanitizer_defaults.cpp.in
                 ${CMAKE_BINARY_DIR}/generated/sanitizer_defaults.cpp @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/cmake/sanitize/lsan.supp)
  add_library(tolvex_sanitizer_defaults OBJECT ${CMAKE_BINARY_DIR}/generated/sanitizer_defaults.cpp)
endif()

# Links the run-time defaults into every executable below `dir` (called once
# the whole tree is known).
function(tolvex_sanitize_executables dir)
  if(NOT TOLVEX_SANITIZE)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${t} PRIVATE tolvex_sanitizer_defaults)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tolvex_sanitize_executables(${sub})
  endforeach()
endfunction()
