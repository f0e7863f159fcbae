function(kelvara_add_if_present dir)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Adds every direct sub-folder of DIR that has a CMakeLists.txt, in name order.
function(kelvara_add_subdirectories dir)
  file(GLOB children RELATIVE ${PROJECT_SOURCE_DIR}/${dir} ${PROJECT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/${child} AND EXISTS ${PROJECT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# kelvara_library(NAME SOURCES a.cpp ... LIBS dep ...): a static library of the project.
function(kelvara_library name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  target_link_libraries(${name} PUBLIC ${K_LIBS})
endfunction()

# kelvara_test(NAME SOURCES ... LIBS ... [LABELS ...]): a GoogleTest program registered with CTest.
function(kelvara_test name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_link_libraries(${name} PRIVATE ${K_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS "${K_LABELS}")
endfunction()

# kelvara_bench(AREA SOURCES ... LIBS ...): build/bin/kelvara-bench-AREA, never part of the test run.
function(kelvara_bench area)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(kelvara-bench-${area} ${K_SOURCES})
  target_link_libraries(kelvara-bench-${area} PRIVATE ${K_LIBS} benchmark::benchmark)
endfunction()

# kelvara_e2e(NAME SCRIPT [ARGS client-options...]): a scripted headless flow against a fresh
# reference server and the object store; screenshots land in build/screenshots/NAME/.
function(kelvara_e2e name script)
  cmake_parse_arguments(K "" "" "ARGS" ${ARGN})
  add_test(NAME e2e.${name}
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/run_flow.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${name}
            ${script} ${CMAKE_BINARY_DIR}/screenshots ${K_ARGS})
  set_tests_properties(e2e.${name} PROPERTIES LABELS e2e TIMEOUT 300)
endfunction()

# kelvara_generated_resources(TARGET TOOL DIR NAMES ... COMMENT text): the build-time tool TOOL
# writes the files DIR/<name> (names with their extension); TARGET makes them, after the resource copy.
function(kelvara_generated_resources target tool dir)
  cmake_parse_arguments(K "" "COMMENT" "NAMES" ${ARGN})
  set(files)
  foreach(name ${K_NAMES})
    list(APPEND files ${dir}/${name})
  endforeach()
  add_custom_command(OUTPUT ${files} COMMAND ${tool} ${dir} DEPENDS ${tool} COMMENT "${K_COMMENT}")
  add_custom_target(${target} ALL DEPENDS ${files})
  # The resource copy runs first so it never races with the generated files.
  add_dependencies(${target} kelvara_resources)
endfunction()
