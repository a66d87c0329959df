# Helpers shared by the project's CMake files.

# Sources of a folder, without its test or benchmark files.
function(sonaris_glob out dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# A run path relative to the binary's own folder, so the staged
# installation can be copied anywhere. LEVELS is how deep the binary sits
# below the stage root (0 for the program, 1 for a plug-in folder).
function(sonaris_stage_rpath target levels)
  if(levels EQUAL 0)
    set(_rp "$ORIGIN")
  else()
    set(_rp "$ORIGIN/..")
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${_rp}")
endfunction()

# A plug-in or report-server library: no "lib" prefix, placed in its own
# folder under the stage, finding the platform library one level up.
function(sonaris_module target folder)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${SONARIS_STAGE}/${folder}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # No STB_GNU_UNIQUE symbols: they would keep the library loaded after
  # the host's dlclose.
  target_compile_options(${target} PRIVATE -fno-gnu-unique)
  sonaris_stage_rpath(${target} 1)
endfunction()

# One GoogleTest executable per test folder: every .cpp of the folder.
# Tests run on Qt's offscreen platform, with a registry file of their own.
# The XDG base folders of a test's operator store, as ENVIRONMENT entries.
function(sonaris_test_home var name)
  set(_home ${CMAKE_BINARY_DIR}/tests/${name}.home)
  set(${var} "XDG_CONFIG_HOME=${_home}/config;XDG_DATA_HOME=${_home}/data;XDG_STATE_HOME=${_home}/state" PARENT_SCOPE)
endfunction()

function(sonaris_test name dir)
  cmake_parse_arguments(T "QT" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_WITH_INSTALL_RPATH OFF
    BUILD_RPATH "${SONARIS_STAGE}")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  if(T_QT)
    target_link_libraries(${name} PRIVATE sonaris_testsupport_qt ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE sonaris_testsupport ${T_LIBS})
  endif()
  # The operator's own folders (platform/core/OperatorStore.h) of every test
  # lie in the build tree, never in the home of whoever runs the tests.
  sonaris_test_home(SONARIS_TEST_HOME_${name} ${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SONARIS_REGISTRY=${CMAKE_BINARY_DIR}/tests/${name}.reg;${SONARIS_TEST_HOME_${name}};SONARIS_STAGE=${SONARIS_STAGE};SONARIS_SOURCE=${CMAKE_SOURCE_DIR}"
    TIMEOUT 600)
endfunction()

# Automatic moc under Ninja reruns only for the headers it already knew, so
# a header added later and picked up by a glob was never moc'ed and the
# link failed. When the configuration sees a different list of sources,
# drop the autogen stamp so the next build runs moc over the new list.
function(sonaris_automoc_follows_sources target)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_bin ${target} BINARY_DIR)
  set(_list ${_bin}/${target}_autogen_sources.txt)
  string(JOIN "\n" _now ${_sources})
  set(_before "")
  if(EXISTS ${_list})
    file(READ ${_list} _before)
  endif()
  if(NOT _before STREQUAL _now)
    file(WRITE ${_list} "${_now}")
    file(REMOVE ${_bin}/${target}_autogen/timestamp)
  endif()
endfunction()
