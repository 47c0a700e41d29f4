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
# kestel_tests_<name>: a link per folder instead of one per file. Which of
# its files run in a process of their own and which share one, see
# kestel_test_binary. The files named in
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
# binary from <sources>, and the CTest tests that run its files. A file's
# tests are found by their suites (TEST, TEST_F and TEST_P name one first);
# a suite named in two files of one binary would run twice and stops the
# configure.
#
# Under the sanitizers a process costs half a CPU-second to start and end
# (page faults, the leak checker's scan at exit), more than most files'
# tests take. So the files that need no process of their own run together,
# one CTest test per binary, test_<name>.files, filtered to all of their
# suites, started once: every test still runs, and a failure's output names
# its test and file. A file runs alone, as CTest test test_<name>_<file>,
# when it starts a thread (label "threaded": ThreadSanitizer runs exactly
# these), starts a JACK server, is spared the leak check or lists the
# machine's sound devices, is named by kestel_test_target (the tests that
# run the program, need built plug-ins or drivers, or have properties of
# their own), or is named in KESTEL_TESTS_ALONE or its folder in
# KESTEL_TEST_FOLDERS_ALONE: the files that fail or change behaviour after
# other files' tests in one process. Each grouped
# file's CTest name is a label of its group: `ctest -L test_<name>_<file>`
# runs the group that holds it (`ctest -R` finds the files that run alone),
# and the binary with --gtest_filter runs one file's suites by themselves.
# The groups' tests are added by kestel_test_groups, once every
# kestel_test_target call has taken out the files that run alone.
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
  set(grouped "")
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
    set_property(GLOBAL PROPERTY kestel_test_binary_${test} ${target})
    set_property(GLOBAL PROPERTY kestel_test_filter_${test} ${filter})
    # Tests that start a JACK server and play in real time run alone: a
    # dummy server on a machine saturated by the other tests misses its
    # cycles and drops messages. The other tests with a private JACK server
    # take turns: a machine runs at most eight JACK servers at once.
    set(jack "")
    if(stem MATCHES "jack")
      set(jack RUN_SERIAL TRUE)
    else()
      file(STRINGS ${source} jack_includes REGEX "^#include \"tests/[^\"]*jack[^\"]*\"")
      if(jack_includes)
        set(jack RESOURCE_LOCK jack_server)
      endif()
    endif()
    set_property(GLOBAL PROPERTY kestel_test_jack_${test} ${jack})
    if(jack OR test IN_LIST KESTEL_THREADED_TESTS OR test IN_LIST KESTEL_TESTS_WITHOUT_LEAK_CHECK
       OR test IN_LIST KESTEL_TESTS_LISTING_SOUND_DEVICES OR test IN_LIST KESTEL_TESTS_ALONE
       OR name IN_LIST KESTEL_TEST_FOLDERS_ALONE)
      kestel_add_file_test(${test})
    else()
      list(APPEND grouped ${test})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY kestel_test_groups ${target})
  string(REGEX REPLACE "^kestel_tests_" "test_" group ${target})
  set_property(GLOBAL PROPERTY kestel_test_group_name_${target} ${group}.files)
  set_property(GLOBAL PROPERTY kestel_test_group_${target} ${grouped})
endfunction()

# kestel_test_environment(<test> <variable>): what CTest test <test> (a
# file's or a group's) finds in its environment.
function(kestel_test_environment test variable)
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
  set(${variable} "${environment}" PARENT_SCOPE)
endfunction()

# kestel_add_file_test(<test>): the CTest test of a file that runs in a
# process of its own (see kestel_test_binary).
function(kestel_add_file_test test)
  get_property(target GLOBAL PROPERTY kestel_test_binary_${test})
  get_property(filter GLOBAL PROPERTY kestel_test_filter_${test})
  add_test(NAME ${test} COMMAND ${target} --gtest_filter=${filter} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  kestel_test_environment(${test} environment)
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
  get_property(jack GLOBAL PROPERTY kestel_test_jack_${test})
  if(jack)
    set_tests_properties(${test} PROPERTIES ${jack})
  endif()
  if(test IN_LIST KESTEL_THREADED_TESTS)
    set_tests_properties(${test} PROPERTIES LABELS threaded)
    add_dependencies(kestel_threaded_tests ${target})
  endif()
  set_property(GLOBAL PROPERTY kestel_file_test_${test} TRUE)
endfunction()

# kestel_test_groups(): a CTest test per binary for the files that share a
# process (see kestel_test_binary), after the last kestel_test_target.
function(kestel_test_groups)
  get_property(targets GLOBAL PROPERTY kestel_test_groups)
  foreach(target IN LISTS targets)
    get_property(group GLOBAL PROPERTY kestel_test_group_name_${target})
    get_property(tests GLOBAL PROPERTY kestel_test_group_${target})
    list(LENGTH tests count)
    if(count EQUAL 1)
      # A group of one saves no process: the file keeps its name.
      kestel_add_file_test(${tests})
      continue()
    elseif(count EQUAL 0)
      continue()
    endif()
    set(filter "")
    foreach(test IN LISTS tests)
      get_property(file_filter GLOBAL PROPERTY kestel_test_filter_${test})
      string(APPEND filter "${file_filter}:")
    endforeach()
    string(REGEX REPLACE ":$" "" filter "${filter}")
    add_test(NAME ${group} COMMAND ${target} --gtest_filter=${filter} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    kestel_test_environment(${group} environment)
    # A group runs longer than most files alone: CTest starts it early, so
    # that it does not run on alone at the end of a run on few cores.
    set_tests_properties(${group} PROPERTIES ENVIRONMENT "${environment}" LABELS "${tests}" COST ${count})
  endforeach()
  set_property(GLOBAL PROPERTY kestel_test_groups_added TRUE)
endfunction()

# kestel_test_target(<test> <variable>): the binary that runs CTest test
# <test>, for the dependencies and libraries a single test file needs. The
# file then runs in a process of its own, so that properties can be set on
# its test.
function(kestel_test_target test variable)
  get_property(target GLOBAL PROPERTY kestel_test_binary_${test})
  if(NOT target)
    message(FATAL_ERROR "no test ${test}: its file tests/.../<name>_test.cpp is missing or was renamed")
  endif()
  get_property(own_test GLOBAL PROPERTY kestel_file_test_${test})
  if(NOT own_test)
    get_property(groups_added GLOBAL PROPERTY kestel_test_groups_added)
    if(groups_added)
      message(FATAL_ERROR "kestel_test_target(${test}) comes after kestel_test_groups(), which has put the file in a group")
    endif()
    get_property(grouped GLOBAL PROPERTY kestel_test_group_${target})
    list(REMOVE_ITEM grouped ${test})
    set_property(GLOBAL PROPERTY kestel_test_group_${target} ${grouped})
    kestel_add_file_test(${test})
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
