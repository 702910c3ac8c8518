# Helpers every module folder uses.
#
#   tolvex_add_module(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...] [PIXEL])
#       A static library. Headers are included from the repository root
#       ("platform/system/text.h"). PIXEL pins floating point: -ffp-contract=off.
#   tolvex_add_test(<name> SOURCES ... [DEPS ...] [LABELS unit|ui|peer|slow ...]
#                   [TIMEOUT s] [NO_MAIN] [FAULT_TESTS <gtest filter>]
#                   [NO_LEAK_CHECK <regex>])
#       A GoogleTest program; each TEST becomes a CTest test with the labels.
#       FAULT_TESTS names the tests that raise processor faults on purpose
#       (null writes, division by zero...): they get the extra label `fault`,
#       which the sanitizer run leaves out, since the sanitizers stop at the
#       very fault the test provokes.
#       NO_LEAK_CHECK names (a regular expression over test names) the tests
#       whose run drives an uninstrumented library with threads of its own
#       that LeakSanitizer's exit-time tracer cannot stop (the OpenCL
#       processor runtime), or that load a library which keeps a few blocks
#       allocated through a library built without frame pointers, so that no
#       suppression can name the frame (lensfun's database loader through
#       glib): in the sanitizer build they run with the address and
#       undefined-behaviour checks but without the exit leak check.
#   tolvex_add_fuzzer(<name> SOURCES ... [DEPS ...] [SEEDS <folder>]
#                     [SEED_GENERATOR <program> [arguments...]])
#       A libFuzzer program, built only when TOLVEX_FUZZ is on (clang), and its
#       seed corpus in <build>/fuzz-seeds/<name>: the small files of SEEDS (a
#       folder beside the target) and those SEED_GENERATOR (a program of the
#       module) writes into the folder given as its last argument. The target
#       tolvex_fuzzers builds every fuzzer and its seeds.
#   tolvex_add_bench(<name> SOURCES ... [DEPS ...])
#       A Google Benchmark program in bench/.
#   tolvex_seal_plugin(<target> <kind mask> [WORD <word>])
#       Seals a plug-in module with the build's own key after every link
#       (a certificate naming the file, its kinds and its digest).

include(GoogleTest)

set(TOLVEX_WARNINGS -Wall -Wextra)

# A listed source that does not exist stops the configure with the module's
# folder named. TOLVEX_ALLOW_MISSING_SOURCES=ON turns that into a warning and
# leaves the file out, for working on one module while another is mid-change.
function(_tolvex_existing out)
  set(result)
  foreach(src IN LISTS ARGN)
    if(IS_ABSOLUTE "${src}")
      set(full "${src}")
    else()
      set(full "${CMAKE_CURRENT_SOURCE_DIR}/${src}")
    endif()
    if(EXISTS "${full}" OR src MATCHES "^\\$<")
      list(APPEND result "${src}")
    else()
      if(TOLVEX_ALLOW_MISSING_SOURCES)
        message(WARNING "${CMAKE_CURRENT_SOURCE_DIR}: missing source ${src}")
      else()
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: missing source ${src}")
      endif()
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(tolvex_add_module name)
  cmake_parse_arguments(M "PIXEL;INTERFACE" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  _tolvex_existing(M_SOURCES ${M_SOURCES})
  if(M_INTERFACE OR NOT M_SOURCES)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TOLVEX_WARNINGS})
  if(M_PIXEL)
    target_compile_options(${name} PUBLIC -ffp-contract=off)
  endif()
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
endfunction()

function(tolvex_add_test name)
  cmake_parse_arguments(T "NO_MAIN" "TIMEOUT;FAULT_TESTS;NO_LEAK_CHECK" "SOURCES;DEPS;LABELS" ${ARGN})
  _tolvex_existing(T_SOURCES ${T_SOURCES})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_SOURCES)
    message(STATUS "${name}: no test sources yet")
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${TOLVEX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gmock)
  if(NOT T_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest)
  endif()
  set(env "TOLVEX_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  if(NOT T_FAULT_TESTS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "-${T_FAULT_TESTS}"
      PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
    # A second label cannot travel through PROPERTIES (the list is flattened):
    # a file of ours, read after the discovered tests, adds it.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "${T_FAULT_TESTS}" TEST_LIST ${name}_FAULT_TESTS
      PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
    set(labels ${CMAKE_CURRENT_BINARY_DIR}/${name}_fault_labels.cmake)
    file(WRITE ${labels} "if(${name}_FAULT_TESTS)\n"
      "  set_tests_properties(\${${name}_FAULT_TESTS} PROPERTIES LABELS \"${T_LABELS};fault\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
  endif()
  if(T_NO_LEAK_CHECK AND TOLVEX_SANITIZE)
    set(noleak ${CMAKE_CURRENT_BINARY_DIR}/${name}_no_leak_check.cmake)
    file(WRITE ${noleak} "foreach(t IN LISTS ${name}_TESTS)\n"
      "  if(t MATCHES \"${T_NO_LEAK_CHECK}\")\n"
      "    set_tests_properties(\${t} PROPERTIES ENVIRONMENT \"${env};ASAN_OPTIONS=detect_leaks=0\")\n"
      "  endif()\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${noleak})
  endif()
endfunction()

function(tolvex_add_fuzzer name)
  if(NOT TOLVEX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;DEPS;SEED_GENERATOR" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(${name} PRIVATE ${F_DEPS})

  set(out ${CMAKE_BINARY_DIR}/fuzz-seeds/${name})
  set(commands COMMAND ${CMAKE_COMMAND} -E rm -rf ${out} COMMAND ${CMAKE_COMMAND} -E make_directory ${out})
  if(F_SEEDS)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/${F_SEEDS} ${out})
  endif()
  set(generator)
  if(F_SEED_GENERATOR)
    list(POP_FRONT F_SEED_GENERATOR generator)
    # The generator is built instrumented like everything here; its leaks
    # (codec libraries' one-time allocations) are not the seeds' business.
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
         $<TARGET_FILE:${generator}> ${F_SEED_GENERATOR} ${out})
  endif()
  add_custom_target(${name}_seeds ${commands} COMMENT "Seeds of ${name}" VERBATIM)
  if(generator)
    add_dependencies(${name}_seeds ${generator})
  endif()
  if(NOT TARGET tolvex_fuzzers)
    add_custom_target(tolvex_fuzzers)
  endif()
  add_dependencies(tolvex_fuzzers ${name} ${name}_seeds)
endfunction()

function(tolvex_add_bench name)
  if(NOT TOLVEX_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_compile_options(${name} PRIVATE ${TOLVEX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark)
endfunction()

# Links libvips into a bench program when its development files are there
# (`make bench` installs them) and defines TOLVEX_BENCH_VIPS for its peer
# benchmarks; without them those benchmarks are left out.
function(tolvex_bench_use_vips name)
  if(NOT TARGET ${name})
    return()
  endif()
  if(NOT TARGET PkgConfig::TOLVEX_BENCH_VIPS)
    pkg_check_modules(TOLVEX_BENCH_VIPS QUIET IMPORTED_TARGET GLOBAL vips)
  endif()
  if(TARGET PkgConfig::TOLVEX_BENCH_VIPS)
    target_link_libraries(${name} PRIVATE PkgConfig::TOLVEX_BENCH_VIPS)
    target_compile_definitions(${name} PRIVATE TOLVEX_BENCH_VIPS)
  endif()
endfunction()

# The build's plug-in sealing key (made by apl_seal, plugins/certification).
set(TOLVEX_PLUGIN_KEY_DIR ${CMAKE_BINARY_DIR}/plugin-key)

function(tolvex_seal_plugin target kinds)
  cmake_parse_arguments(S "" "WORD" "" ${ARGN})
  if(NOT S_WORD)
    set(S_WORD Certified)
  endif()
  add_dependencies(${target} tolvex_plugin_key)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND apl_seal seal ${TOLVEX_PLUGIN_KEY_DIR}/plugin_private.pem $<TARGET_FILE:${target}> ${kinds} ${S_WORD}
    VERBATIM)
endfunction()
