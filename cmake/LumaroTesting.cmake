include(GoogleTest)

# lumaro_add_test(<name> LIBS <targets...>): one GoogleTest executable from every .cpp in the
# calling folder, its cases discovered for CTest. Test files write below the build tree, never /tmp.
function(lumaro_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} LumaroTestSupport GTest::gtest GTest::gmock GTest::gtest_main
                        lumaro_warnings lumaro_sanitizers)
  # Widgets draw offscreen; tests that need a real X server set their own platform (label x11).
  # One variable only: the discovery script splits a list value into separate properties, which
  # dropped the platform and the labels. The test area needs none: TempDir defaults to the build
  # tree's test-tmp.
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
