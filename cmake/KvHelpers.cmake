# kv_library(<name> <dir> [RECURSE] [DEPS ...]): a static library from every .cpp in <dir>
# (and its subfolders with RECURSE). Globbing keeps adding a file a one-file change.
function(kv_library name dir)
  cmake_parse_arguments(KV "RECURSE" "" "DEPS" ${ARGN})
  if(KV_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${KV_DEPS})
endfunction()

# kv_test(<name> <dir>... [DEPS ...]): one GoogleTest executable from tests/<dir>/*.cpp of
# every dir given. One CTest test per executable: under Wine per-case discovery costs
# seconds each.
function(kv_test name)
  cmake_parse_arguments(KV "" "" "DEPS;LABELS" ${ARGN})
  set(srcs)
  foreach(dir ${KV_UNPARSED_ARGUMENTS})
    file(GLOB dir_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${KV_DEPS} kv_testsupport GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "KV_SOURCE_DIR=${PROJECT_SOURCE_DIR};KV_BINARY_DIR=${PROJECT_BINARY_DIR}"
    LABELS "${KV_LABELS}")
  if(WIN32)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine
      ENVIRONMENT "KV_SOURCE_DIR=${PROJECT_SOURCE_DIR};KV_BINARY_DIR=${PROJECT_BINARY_DIR};WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix")
  endif()
endfunction()
