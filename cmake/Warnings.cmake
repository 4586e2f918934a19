# Every target of ours gets the same warning set; CI turns them into errors.
function(doraviz_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${DORAVIZ_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion $<$<BOOL:${DORAVIZ_WERROR}>:-Werror>)
  endif()
endfunction()
