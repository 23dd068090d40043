# Helpers shared by the module, test, benchmark and fuzz folders.

# Adds every subfolder of the current folder that holds a CMakeLists.txt, so that a new
# module needs no edit outside its own folder.
function(koral_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${entry} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()

# koral_test(<name> SOURCES ... LIBS ... [TIMEOUT seconds] [SERIAL] [LABELS ...])
# One GoogleTest executable; every test case becomes one CTest test.
function(koral_test name)
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} koral_test_support
                        $<TARGET_NAME_IF_EXISTS:koral_test_services> GTest::gmock GTest::gtest_main)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(T_LABELS)
    list(APPEND props LABELS ${T_LABELS})
  endif()
  if(KORAL_SANITIZE)
    # The system libraries' own leaks (OpenGL drivers, X11, GTK...) are not the program's.
    list(APPEND props ENVIRONMENT "LSAN_OPTIONS=${KORAL_LSAN_OPTIONS}")
  endif()
  if(KORAL_TSAN)
    # A report fails the test; the uninstrumented system libraries' doings are not the program's.
    list(APPEND props ENVIRONMENT "TSAN_OPTIONS=${KORAL_TSAN_OPTIONS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# koral_bench(<name> SOURCES ... LIBS ...)
function(koral_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# koral_fuzz(<name> SOURCES ... LIBS ... CORPUS <folder> [OPTIONS <libFuzzer options>...])
# The CI run executes every target named fuzz_* for a fixed time, starting from its corpus folder,
# with the target's own libFuzzer options added (a larger -max_len, say).
function(koral_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS;OPTIONS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(F_CORPUS)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz-corpora/${name}.path ${F_CORPUS})
  endif()
  list(JOIN F_OPTIONS " " options)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-corpora/${name}.options "${options}")
endfunction()

# The DejaVu faces the interface draws with, and their licence, in a "fonts" folder beside a
# Windows program, which finds no DejaVu in the system's fonts; elsewhere the system's are used.
set(KORAL_FONT_FILES
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
set(KORAL_FONT_LICENCE /usr/share/doc/fonts-dejavu-core/copyright)
function(koral_fonts_beside target)
  if(NOT WIN32)
    return()
  endif()
  set(fonts $<TARGET_FILE_DIR:${target}>/fonts)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${fonts}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KORAL_FONT_FILES} ${fonts}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KORAL_FONT_LICENCE} ${fonts}/LICENSE-DejaVu.txt)
endfunction()

# A test executable that the Windows build cannot have (it needs a service only the Linux
# machine runs): CTest lists it as skipped and says why.
function(koral_skipped_on_windows name reason)
  add_test(NAME ${name} COMMAND sh -c "echo \"$0\"; exit 77" "not built for Windows: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
