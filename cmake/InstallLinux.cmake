# What `cmake --install` puts where on Linux: the three programs, the desktop entry and its icon
# in every size the resources hold, the AppStream metadata, the manual pages, bash completion and
# the package's copyright note.
set(DORAVIZ_APP_ID org.doraviz.Doraviz)  # the desktop entry, the metadata and the icon share it
set(linux_dir ${PROJECT_SOURCE_DIR}/dist/linux)

set(programs doraviz-cli)
if(TARGET board-sim)
  list(APPEND programs board-sim)
endif()
if(TARGET doraviz)
  list(APPEND programs doraviz)
  install(FILES ${linux_dir}/${DORAVIZ_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${linux_dir}/${DORAVIZ_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 32 48 256)
    install(FILES ${PROJECT_SOURCE_DIR}/src/res/app_icon_${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${DORAVIZ_APP_ID}.png)
  endforeach()
endif()
install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the change log go in compressed (gzip -n: the same bytes on every build), as
# Debian policy and man-db expect. The change log's newest entry carries the project's version.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed_dir ${PROJECT_BINARY_DIR}/compressed)
configure_file(${linux_dir}/changelog.in ${compressed_dir}/changelog @ONLY)
set(compressed)
function(doraviz_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${output}
                     DEPENDS ${source}
                     VERBATIM)
  set(compressed ${compressed} ${output} PARENT_SCOPE)
endfunction()
foreach(program IN LISTS programs)
  doraviz_gzip(${PROJECT_SOURCE_DIR}/docs/man/${program}.1 ${compressed_dir}/${program}.1.gz)
  install(FILES ${compressed_dir}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
doraviz_gzip(${compressed_dir}/changelog ${compressed_dir}/changelog.gz)
add_custom_target(doraviz-compressed-docs ALL DEPENDS ${compressed})

install(FILES ${linux_dir}/doraviz-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME doraviz-cli)
# Debian looks for the copyright note under the package's name, lower case.
install(FILES ${linux_dir}/copyright ${compressed_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/doraviz)
