# Every target of ours gets the same warning set; CI turns them into errors.
function(doraviz_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${DORAVIZ_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion $<$<BOOL:${DORAVIZ_WERROR}>:-Werror>)
  endif()
endfunction()

# Sources of one folder of a layer: every .cpp in it, with the platform files that do not belong to
# this operating system left out.
function(doraviz_sources out_var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND result ${files})
  endforeach()
  if(WIN32)
    list(FILTER result EXCLUDE REGEX "/(posix_|[a-z_]*_linux)[a-z_]*\\.cpp$")
  else()
    list(FILTER result EXCLUDE REGEX "/(win32_|[a-z_]*_win32)[a-z_]*\\.cpp$")
  endif()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
