# kestel_target_name(<folder> <variable>): the folder's name in target names,
# '/' of a nested folder ("platform/draw") turned into '_'.
function(kestel_target_name folder variable)
  string(REPLACE "/" "_" name ${folder})
  set(${variable} ${name} PARENT_SCOPE)
endfunction()

# kestel_sources(<variable> <root> <folder> <pattern>): the files matching
# pattern in root/folder and in its sub-folders, except those under a
# sub-folder that is a layer of its own (listed in KESTEL_LAYERS). A
# sub-folder that is no layer only groups its layer's files: "midi/clock" is
# part of the library and the tests of "midi".
function(kestel_sources variable root folder pattern)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${root}/${folder}/${pattern})
  set(kept "")
  foreach(file IN LISTS found)
    set(keep TRUE)
    foreach(layer IN LISTS KESTEL_LAYERS)
      string(FIND "${layer}" "${folder}/" nested)
      string(FIND "${file}" "${root}/${layer}/" inside)
      if(nested EQUAL 0 AND inside EQUAL 0)
        set(keep FALSE)
      endif()
    endforeach()
    if(keep)
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${variable} ${kept} PARENT_SCOPE)
endfunction()

# kestel_library(<folder> [EXCLUDE files...]): a static library kestel_<name>
# from every .cpp of the folder and of its grouping sub-folders (see
# kestel_sources); the repository root is the include root, so code includes
# "platform/memory.h", "midi/clock/midi_clock.h" and so on.
function(kestel_library folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  kestel_sources(sources ${CMAKE_SOURCE_DIR} ${folder} *.cpp)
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

# kestel_test_folder(<folder> libraries...): the GoogleTest files of
# tests/<folder> and of its grouping sub-folders linked into one binary,
# kestel_tests_<name>: a link per folder instead of one per file. Each file
# stays one CTest test, test_<name>_<file>, that runs the binary in a
# process of its own filtered to that file's test suites, so every file
# still starts from a fresh process as it would alone. The files named in
# KESTEL_THREADED_TESTS get the label "threaded"; in the ThreadSanitizer
# build (KESTEL_TSAN) they make a binary of their own,
# kestel_tests_<name>_threaded, so that it compiles those alone, and every
# binary that holds one joins the target kestel_threaded_tests. Under the
# leak checker (KESTEL_SANITIZE), the files named in
# KESTEL_TESTS_WITHOUT_LEAK_CHECK go to a binary of their own,
# kestel_tests_<name>_without_leak_check, which alone turns the check off.
function(kestel_test_folder folder)
  kestel_sources(found ${CMAKE_CURRENT_SOURCE_DIR} ${folder} *_test.cpp)
  kestel_target_name(${folder} name)
  # The threaded files come last, so that the merged batches of the others
  # are the same in every build.
  set(sources "")
  set(threaded "")
  foreach(source IN LISTS found)
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    if(test_${name}_${stem} IN_LIST KESTEL_THREADED_TESTS)
      list(APPEND threaded ${source})
    else()
      list(APPEND sources ${source})
    endif()
  endforeach()
  list(APPEND sources ${threaded})
  set(groups "")
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    set(group kestel_tests_${name})
    if(KESTEL_TSAN AND test_${name}_${stem} IN_LIST KESTEL_THREADED_TESTS)
      string(APPEND group _threaded)
    endif()
    if(KESTEL_SANITIZE AND test_${name}_${stem} IN_LIST KESTEL_TESTS_WITHOUT_LEAK_CHECK)
      string(APPEND group _without_leak_check)
    endif()
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
      set(${group}_sources "")
    endif()
    list(APPEND ${group}_sources ${source})
  endforeach()
  foreach(group IN LISTS groups)
    kestel_test_binary(${group} ${name} "${${group}_sources}" ${ARGN})
    if(group MATCHES "_without_leak_check$")
      target_sources(${group} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/leak_check_off.cpp)
    endif()
  endforeach()
endfunction()

# kestel_merged_sources(<target> <variable> sources...): the test or
# benchmark files of a binary merged, KESTEL_FILE_BATCH at a time, into
# generated translation units (scripts/merge_sources.py), each file inside a
# namespace of its own so that the file-local names of two files never meet:
# the headers they share are compiled once per batch instead of once per
# file. The files themselves stay in the target, compiled only through
# their batch. KESTEL_FILE_BATCH 0 merges all the files of a binary into
# one: the fewest compiles from scratch (scripts/test.sh builds so), though
# a change to one file then compiles all of its binary's files again.
set(KESTEL_FILE_BATCH 8 CACHE STRING "Test or benchmark files per merged translation unit in a unity build (0: a binary's files in one)")
function(kestel_merged_sources target variable)
  set(batches "")
  set(members "")
  set(number 0)
  set(sources ${ARGN})
  list(LENGTH sources count)
  set(batch_size ${KESTEL_FILE_BATCH})
  if(batch_size EQUAL 0)
    set(batch_size ${count})
  endif()
  foreach(source IN LISTS sources)
    list(APPEND members ${source})
    list(LENGTH members size)
    math(EXPR number "${number} + 1")
    if(size EQUAL batch_size OR number EQUAL count)
      list(LENGTH batches index)
      set(batch ${CMAKE_CURRENT_BINARY_DIR}/MergedSources/${target}_${index}.cpp)
      set(merge ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/merge_sources.py ${batch} ${members})
      # Written now, so that scripts/check_compile_alone.py finds what each
      # batch holds before the build begins, and again when a file changes.
      execute_process(COMMAND ${merge} COMMAND_ERROR_IS_FATAL ANY)
      add_custom_command(OUTPUT ${batch} COMMAND ${merge}
        DEPENDS ${members} ${CMAKE_SOURCE_DIR}/scripts/merge_sources.py
        COMMENT "Merging files into ${target}_${index}.cpp")
      list(APPEND batches ${batch})
      set(members "")
    endif()
  endforeach()
  set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
  set(${variable} ${batches} PARENT_SCOPE)
endfunction()

# kestel_test_binary(<target> <name> <sources> libraries...): one test
# binary from <sources>, and a CTest test per source file, labelled
# "threaded" when KESTEL_THREADED_TESTS names it. A file's
# tests are found by their suites (TEST, TEST_F and TEST_P name one first);
# a suite named in two files of one binary would run twice and stops the
# configure.
function(kestel_test_binary target name sources)
  if(KESTEL_UNITY)
    kestel_merged_sources(${target} batches ${sources})
    add_executable(${target} ${batches} ${sources})
    # GoogleTest's headers, which every test file reads, are compiled once
    # for every test binary, by the support library (see
    # tests/CMakeLists.txt).
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    target_precompile_headers(${target} REUSE_FROM kestel_test_support)
  else()
    add_executable(${target} ${sources})
  endif()
  target_link_libraries(${target} PRIVATE ${ARGN} kestel_test_support GTest::gtest GTest::gmock)
  # Tests read the program's own resources and run the program itself.
  add_dependencies(${target} kestel_resources kestel)
  set(seen_suites "")
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    set(test test_${name}_${stem})
    file(STRINGS ${source} suite_lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P)\\(")
    set(filter "")
    set(file_suites "")
    foreach(line IN LISTS suite_lines)
      string(REGEX REPLACE "^[ \t]*TEST(_F|_P)?\\([ \t]*([A-Za-z0-9_]+).*" "\\2" suite "${line}")
      if(suite IN_LIST file_suites)
        continue()
      endif()
      if(suite IN_LIST seen_suites)
        message(FATAL_ERROR "${source}: test suite ${suite} is also named in another file of ${target}; give it a name of its own")
      endif()
      list(APPEND file_suites ${suite})
      list(APPEND seen_suites ${suite})
      # A parameterised suite runs as <instantiation>/<suite>.
      string(APPEND filter "${suite}.*:*/${suite}.*:")
    endforeach()
    if(NOT file_suites)
      message(FATAL_ERROR "${source}: no TEST, TEST_F or TEST_P found to run")
    endif()
    string(REGEX REPLACE ":$" "" filter "${filter}")
    add_test(NAME ${test} COMMAND ${target} --gtest_filter=${filter} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_property(GLOBAL PROPERTY kestel_test_binary_${test} ${target})
    set(environment "KESTEL_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data;KESTEL_BINARY_DIR=${CMAKE_BINARY_DIR}")
    # Under ThreadSanitizer a test that never lists the machine's sound
    # devices, and the programs it starts, read a small ALSA configuration
    # instead of the system's dozen files (see
    # tests/support/alsa_cards_only.conf). Not under ASan: there it saved
    # little, and with it LeakSanitizer's exit scan of a program that had
    # played a movie met a dynamic-TLS entry it cannot read and crashed.
    if(KESTEL_TSAN AND NOT test IN_LIST KESTEL_TESTS_LISTING_SOUND_DEVICES)
      list(APPEND environment "ALSA_CONFIG_PATH=${CMAKE_SOURCE_DIR}/tests/support/alsa_cards_only.conf")
    endif()
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
    # Tests that start a JACK server and play in real time run alone: a
    # dummy server on a machine saturated by the other tests misses its
    # cycles and drops messages.
    if(stem MATCHES "jack")
      set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
    else()
      # The other tests with a private JACK server take turns: a machine
      # runs at most eight JACK servers at once.
      file(STRINGS ${source} jack_includes REGEX "^#include \"tests/[^\"]*jack[^\"]*\"")
      if(jack_includes)
        set_tests_properties(${test} PROPERTIES RESOURCE_LOCK jack_server)
      endif()
    endif()
    if(test IN_LIST KESTEL_THREADED_TESTS)
      set_tests_properties(${test} PROPERTIES LABELS threaded)
      add_dependencies(kestel_threaded_tests ${target})
    endif()
  endforeach()
endfunction()

# kestel_test_target(<test> <variable>): the binary that runs CTest test
# <test>, for the dependencies and libraries a single test file needs.
function(kestel_test_target test variable)
  get_property(target GLOBAL PROPERTY kestel_test_binary_${test})
  if(NOT target)
    message(FATAL_ERROR "no test ${test}: its file tests/.../<name>_test.cpp is missing or was renamed")
  endif()
  set(${variable} ${target} PARENT_SCOPE)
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
