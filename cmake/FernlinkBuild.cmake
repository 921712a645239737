# Compiler settings shared by every target of the project.

add_library(fl_options INTERFACE)
target_compile_options(fl_options INTERFACE -Wall -Wextra -Werror)
target_compile_definitions(fl_options INTERFACE QT_NO_KEYWORDS)

if(FL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(FL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FL_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# fl_add_present_subdirectories(<dir>...): adds each listed folder that has a CMakeLists.txt.
function(fl_add_present_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# fl_library(<name> [SHARED|STATIC] SOURCES <files>... [PUBLIC_LIBS <libs>...] [PRIVATE_LIBS ...])
# A project library whose headers are included from the repository root ("platform/win/...").
function(fl_library name)
  cmake_parse_arguments(ARG "SHARED;STATIC" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE fl_options ${ARG_PRIVATE_LIBS})
endfunction()

# fl_executable(<name> SOURCES <files>... [LIBS <libs>...])
function(fl_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE fl_options ${ARG_LIBS})
endfunction()
