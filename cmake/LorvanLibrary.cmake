# One static library per folder of src/. Sources are picked up from the folder so that a new
# class file needs no edit here.
#
#   lorvan_library(<name> [WIDGETS] DEPENDS <targets...> [EXCLUDE <files of the folder...>])
function(lorvan_library name)
  cmake_parse_arguments(ARG "WIDGETS" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(file ${ARG_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  # A subfolder with a CMakeLists.txt of its own is another library (people/dialogs beside the
  # widget-free people): swallowing its files here would break the layer check silently.
  file(GLOB_RECURSE subprojects CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(sub ${subprojects})
    get_filename_component(subdir ${sub} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${subdir}/")
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  if(ARG_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch/widgets_pch.h)
  else()
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui)
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch/core_pch.h)
  endif()
endfunction()

# One test executable per folder of tests/, run by ctest as one test, or as SHARDS tests that
# each run every n-th of its cases (gtest's sharding): a long executable then runs side by side
# with itself, and each part keeps the time limit for itself on a machine busy with other work.
#
#   lorvan_test(<name> [WIDGETS] [SHARDS <n>] DEPENDS <targets...>)
function(lorvan_test name)
  cmake_parse_arguments(ARG "WIDGETS" "SHARDS" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/common/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} test_common GTest::gtest GTest::gmock)
  if(ARG_WIDGETS)
    target_compile_definitions(${name} PRIVATE LORVAN_TEST_WIDGETS=1)
    # the test main puts strict prompt hooks (XUi) under every widget test
    target_link_libraries(${name} PRIVATE controls)
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch/widgets_pch.h)
  else()
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch/core_pch.h)
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  # use_tls=0: the leak checker's walk over threads' dynamic TLS blocks can read a stale
  # block list on this glibc and crash at exit after every test passed. Without that walk
  # leaks are still found; only a block reachable solely from thread-local storage would be
  # reported wrongly, and the tests have none.
  set(env "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=use_tls=0:suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(ARG_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
  else()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(i RANGE ${last})
      math(EXPR part "${i} + 1")
      add_test(NAME ${name}_${part}of${ARG_SHARDS} COMMAND ${name})
      set_tests_properties(${name}_${part}of${ARG_SHARDS} PROPERTIES
          ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}" TIMEOUT 900)
    endforeach()
  endif()
endfunction()
