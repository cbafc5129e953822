# Helpers shared by the module folders.

# korali_library(NAME SOURCES... [LIBS ...]): a static library of one module.
function(korali_library name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT K_SOURCES)
    return()  # a module whose sources are not written yet
  endif()
  add_library(${name} STATIC ${K_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${K_LIBS})
endfunction()

# korali_program(NAME SOURCES... [LIBS ...]): a program in build/bin.
function(korali_program name)
  cmake_parse_arguments(K "NO_WINDOW" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${K_LIBS})
  korali_link_window(${name} ${K_NO_WINDOW})
  korali_link_runtime_statically(${name})
endfunction()

# The C++ runtime linked into the program: loading and relocating libstdc++ at every start
# costs about as long as the rest of the start-up before main. Not under the sanitizers,
# whose run-time library takes the place of parts of it.
function(korali_link_runtime_statically name)
  if(NOT WIN32 AND NOT KORALI_SANITIZE AND NOT KORALI_FUZZ)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# A program links the SDL window and sound device, or, with NO_WINDOW (a tool that opens no
# window and plays nothing), their absence. Either way SDL's libraries are loaded only when
# the window or SDL sound is chosen (platform/sdl). On Windows the window is GDI's and the
# sound device waveOut's.
function(korali_link_window name no_window)
  if(WIN32 AND no_window)
    target_link_libraries(${name} PRIVATE korali_platform_no_gdi_console korali_platform_no_waveout_audio)
  elseif(WIN32)
    target_link_libraries(${name} PRIVATE korali_platform_gdi_console korali_platform_waveout_audio)
  elseif(no_window)
    target_link_libraries(${name} PRIVATE korali_platform_no_sdl_console korali_platform_no_sdl_audio)
  else()
    target_link_libraries(${name} PRIVATE korali_platform_sdl_console korali_platform_sdl_audio)
  endif()
endfunction()

# korali_gtest(NAME SOURCES... [LIBS ...] [PROPERTIES ...]): a GoogleTest program whose cases CTest
# runs one by one, each with the test PROPERTIES given (RUN_SERIAL TRUE: alone).
# Tests find the build's programs and data through KORALI_BIN_DIR and KORALI_DATA_ROOT.
function(korali_gtest name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${K_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  korali_link_window(${name} FALSE)
  # Discovery splits a list-valued ENVIRONMENT property, so the variables are set by a launcher.
  set(launcher "${CMAKE_COMMAND};-E;env;KORALI_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY};KORALI_DATA_ROOT=${KORALI_DATA_ROOT};KORALI_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  set(discovery POST_BUILD)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    # Under Wine, in the build's own prefix (tools/wine-tests.sh makes it), found at test time so
    # that building needs no Wine.
    set(launcher "${launcher};WINEPREFIX=${KORALI_WINEPREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;wine")
    set(discovery PRE_TEST)
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  # A parameterized case is named by its instance name alone: a printed parameter can be long
  # and, for a pointer or an object's bytes, another on every run.
  if(K_PROPERTIES)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${discovery} NO_PRETTY_VALUES PROPERTIES ${K_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${discovery} NO_PRETTY_VALUES)
  endif()
endfunction()

# korali_bench(NAME SOURCES... [LIBS ...]): a Google Benchmark program, build/bin/bench-NAME; not a test.
function(korali_bench name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench-${name} ${K_SOURCES})
  target_include_directories(bench-${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench-${name} PRIVATE ${K_LIBS} benchmark::benchmark benchmark::benchmark_main)
  korali_link_window(bench-${name} FALSE)
endfunction()

# korali_subdirectories(): adds every direct subfolder that has a CMakeLists.txt.
macro(korali_subdirectories)
  file(GLOB _korali_children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_child ${_korali_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
