# Sources of the folders of a layer: every .cpp in them, less the files of other platforms.
#
# A file for one platform says so in its name, and nowhere else: a prefix or a suffix naming the
# platform (posix_port.cpp, port_list_linux.cpp, win32_port.cpp), and the test of such a file is
# named for it (posix_port_test.cpp, port_list_linux_test.cpp). POSIX files build on Linux; Linux
# files need Linux itself (sysfs); Windows files build on Windows.
if(WIN32)
  set(DORAVIZ_OTHER_PLATFORMS posix linux)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(DORAVIZ_OTHER_PLATFORMS win32)
else()
  # Serial ports are listed from Linux's sysfs or Windows' registry; another system needs a lister
  # of its own (core/platform/port_list_<system>.cpp) before it builds.
  message(FATAL_ERROR "Doraviz lists serial ports on Linux and Windows only, not on "
                      "${CMAKE_SYSTEM_NAME}: add a port lister for it in src/core/platform")
endif()

function(doraviz_sources out_var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND result ${files})
  endforeach()
  foreach(platform IN LISTS DORAVIZ_OTHER_PLATFORMS)
    list(FILTER result EXCLUDE REGEX
         "/(${platform}_[a-z0-9_]*|[a-z0-9_]*_${platform}(_test)?)\\.cpp$")
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
