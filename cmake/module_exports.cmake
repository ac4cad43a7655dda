# skarrow_module_exports(TARGET VERSION_SCRIPT): a Linux module shows only the
# entry points its version script lists, and every symbol is resolved when it
# is linked, except in sanitizer builds, whose runtime comes with the program
# that loads the module.
function(skarrow_module_exports target script)
  target_link_options(${target} PRIVATE -Wl,--version-script=${script})
  if(NOT SKARROW_SANITIZER)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${script})
endfunction()
