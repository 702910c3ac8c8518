# The layering checks: the configure step writes every target of the
# repository with the libraries it declares and its sources
# (<build>/layering/targets.tsv); cmake/layering/check_layering.py holds them
# against the layer table cmake/layering/layers.txt, as the tests
# layering.targets, layering.includes and layering.catalog.
#
#   tolvex_layering_checks()    call once, after every module folder is added.

set(TOLVEX_LAYERING_DIR ${CMAKE_CURRENT_LIST_DIR}/layering)

# The catalog's sub-folders include one another one way only (engine, tables,
# api, then the folder that assembles a catalog): the test layering.catalog.

function(_tolvex_layering_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _tolvex_layering_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(tolvex_layering_checks)
  _tolvex_layering_targets(${PROJECT_SOURCE_DIR} targets)
  set(lines "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "GLOBAL_TARGET")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    string(APPEND lines "target\t${t}\t${type}\t${dir}\n")
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(items ${t} ${prop})
      if(items)
        foreach(item IN LISTS items)
          string(APPEND lines "link\t${t}\t${item}\n")
        endforeach()
      endif()
    endforeach()
    get_target_property(sources ${t} SOURCES)
    if(sources)
      foreach(src IN LISTS sources)
        if(NOT IS_ABSOLUTE "${src}")
          set(src "${dir}/${src}")
        endif()
        string(APPEND lines "source\t${t}\t${src}\n")
      endforeach()
    endif()
  endforeach()
  set(graph ${CMAKE_BINARY_DIR}/layering/targets.tsv)
  file(CONFIGURE OUTPUT ${graph} CONTENT "${lines}")

  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(check ${Python3_EXECUTABLE} ${TOLVEX_LAYERING_DIR}/check_layering.py
      --graph ${graph} --table ${TOLVEX_LAYERING_DIR}/layers.txt --root ${PROJECT_SOURCE_DIR}
      --exclude ${CMAKE_BINARY_DIR})
  add_test(NAME layering.targets COMMAND ${check} targets)
  add_test(NAME layering.includes COMMAND ${check} includes)
  add_test(NAME layering.catalog COMMAND ${check} folders catalog)
  add_test(NAME layering.checker
           COMMAND ${Python3_EXECUTABLE} -m unittest discover -s ${TOLVEX_LAYERING_DIR}/tests -p "*_test.py")
  set_tests_properties(layering.targets layering.includes layering.catalog layering.checker PROPERTIES LABELS unit)
endfunction()
