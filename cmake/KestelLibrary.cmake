# kestel_target_name(<folder> <variable>): the folder's name in target names,
# '/' of a nested folder ("platform/draw") turned into '_'.
function(kestel_target_name folder variable)
  string(REPLACE "/" "_" name ${folder})
  set(${variable} ${name} PARENT_SCOPE)
endfunction()

# kestel_library(<folder> [EXCLUDE files...]): a static library kestel_<name>
# from every .cpp in the folder (not its subfolders, which are layers of
# their own); the repository root is the include root, so code includes
# "platform/memory.h", "core/core_helpers.h" and so on.
function(kestel_library folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${folder}/${excluded})
  endforeach()
  kestel_target_name(${folder} name)
  if(NOT sources)
    # A folder that holds no code yet still links as an empty library.
    set(sources ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(kestel_${name} STATIC ${sources})
  target_include_directories(kestel_${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# kestel_test_folder(<folder> libraries...): one GoogleTest binary per test
# file of tests/<folder> (test_<folder>_<file>), so a test can be built alone.
# Each binary is one CTest test that runs all its cases in one process: a
# process per case cost more than the cases themselves, and every binary
# passes run whole. The binaries named in KESTEL_THREADED_TESTS get the label
# "threaded" and join the target kestel_threaded_tests.
function(kestel_test_folder folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    kestel_target_name(${folder} name)
    set(target test_${name}_${stem})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE ${ARGN} kestel_test_support GTest::gtest GTest::gmock)
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "KESTEL_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data;KESTEL_BINARY_DIR=${CMAKE_BINARY_DIR}")
    # Tests that start a JACK server and play in real time run alone: a
    # dummy server on a machine saturated by the other tests misses its
    # cycles and drops messages.
    if(stem MATCHES "jack")
      set_tests_properties(${target} PROPERTIES RUN_SERIAL TRUE)
    endif()
    if(target IN_LIST KESTEL_THREADED_TESTS)
      set_tests_properties(${target} PROPERTIES LABELS threaded)
      add_dependencies(kestel_threaded_tests ${target})
    endif()
    # Tests read the program's own resources and run the program itself.
    add_dependencies(${target} kestel_resources kestel)
  endforeach()
endfunction()

# kestel_append_resources(<target>): after linking, append the compiled
# resource file to the executable image (ELF loaders ignore trailing bytes).
function(kestel_append_resources target)
  add_dependencies(${target} kestel_resources)
  # The append runs after a link, so a changed resource file relinks.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KESTEL_RESOURCE_FILE})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${KESTEL_RESCOMP} append $<TARGET_FILE:${target}> ${KESTEL_RESOURCE_FILE}
    COMMENT "Appending resources to ${target}")
endfunction()
