# GoogleTest for the tests. A cross build finds none for its target (the system's libraries are
# built for this machine), so there it is built with the tests from its sources: those that
# Debian's googletest package installs in /usr/src/googletest, or DORAVIZ_GTEST_SOURCE_DIR.
set(DORAVIZ_GTEST_SOURCE_DIR "" CACHE PATH "GoogleTest sources to build with the tests")
if(NOT DORAVIZ_GTEST_SOURCE_DIR AND CMAKE_CROSSCOMPILING)
  set(DORAVIZ_GTEST_SOURCE_DIR /usr/src/googletest)
endif()

if(DORAVIZ_GTEST_SOURCE_DIR)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)  # MSVC: the runtime our targets use
  add_subdirectory(${DORAVIZ_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
