# Windows resources for a program: the application icon (src/res/app_icon.ico, packed from the
# icon's PNG pictures by src/res/make_icon.sh), version information from the project's version and
# the application manifest (src/res/doraviz.manifest: asInvoker, Windows 10 and 11, DPI aware).
# Compiled by the platform's resource compiler (windres in a MinGW build); nothing elsewhere.
function(doraviz_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(rc_name ${target})
  set(rc_description ${description})
  set(rc_icon ${PROJECT_SOURCE_DIR}/src/res/app_icon.ico)
  set(rc_manifest ${PROJECT_SOURCE_DIR}/src/res/doraviz.manifest)
  set(rc_version ${PROJECT_VERSION})
  set(rc_version_commas)
  foreach(part MAJOR MINOR PATCH TWEAK)  # four numbers, a missing one 0
    set(number "${PROJECT_VERSION_${part}}")
    if(number STREQUAL "")
      set(number 0)
    endif()
    list(APPEND rc_version_commas ${number})
  endforeach()
  string(REPLACE ";" "," rc_version_commas "${rc_version_commas}")
  configure_file(${PROJECT_SOURCE_DIR}/src/res/windows_resources.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${rc_icon} ${rc_manifest})
endfunction()
