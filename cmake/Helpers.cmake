# One GoogleTest program per *_test.cpp file in DIR, registered with CTest under LABEL.
function(add_test_programs dir label)
  cmake_parse_arguments(arg "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    get_filename_component(area "${dir}" NAME)
    set(target "${area}_${name}")
    add_executable(${target} "${source}")
    target_link_libraries(${target} PRIVATE ${arg_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS "${label}")
  endforeach()
endfunction()

# Test programs of add_test_programs that exercise POSIX process and environment calls (they
# start the programs, change the time zone): not built on Windows, where the end-to-end tests
# drive the real programs instead.
function(posix_only_tests)
  if(NOT WIN32)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    set_tests_properties(${target} PROPERTIES DISABLED TRUE)
  endforeach()
endfunction()

# One Google Benchmark program per *_bench.cpp file in DIR.
function(add_benchmark_programs dir)
  cmake_parse_arguments(arg "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*_bench.cpp")
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    target_link_libraries(${name} PRIVATE ${arg_LIBS} benchmark::benchmark)
  endforeach()
endfunction()

# One libFuzzer program per *_fuzz.cpp file in DIR.
function(add_fuzz_programs dir)
  cmake_parse_arguments(arg "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*_fuzz.cpp")
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    target_link_libraries(${name} PRIVATE ${arg_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()

# Places a program at build/bin/NAME.
function(place_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
endfunction()

# The sources in ARGN for the system being built for: on Windows a file NAME_win32.cpp beside
# NAME.cpp takes its place (the two implement one header, on Win32 and on POSIX); elsewhere the
# _win32 files are left out.
function(for_this_system out)
  set(chosen)
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE)
    if(path MATCHES "_win32\\.cpp$")
      continue()
    endif()
    string(REGEX REPLACE "\\.cpp$" "_win32.cpp" twin "${path}")
    if(WIN32 AND EXISTS "${twin}")
      list(APPEND chosen "${twin}")
    else()
      list(APPEND chosen "${path}")
    endif()
  endforeach()
  set(${out} ${chosen} PARENT_SCOPE)
endfunction()
