# WebView2Loader.dll in the Windows bundles. Ours (target
# skarrow_webview2_loader) unless the packager supplies Microsoft's own: the
# cache variable SKARROW_WEBVIEW2_LOADER, or the environment variable of the
# same name at configure time.
include_guard(GLOBAL)

set(SKARROW_WEBVIEW2_LOADER "" CACHE FILEPATH "WebView2Loader.dll to ship instead of ours beside the Windows modules")

# skarrow_bundle_webview2_loader(NAME DIR DESTINATION [install options...]):
# target NAME copies the loader into DIR, beside the module in the build
# tree's bundle, where the tests load it; the install puts the same file
# into DESTINATION.
function(skarrow_bundle_webview2_loader name dir destination)
  set(source "${SKARROW_WEBVIEW2_LOADER}")
  if(NOT source)
    set(source "$ENV{SKARROW_WEBVIEW2_LOADER}")
  endif()
  if(source)
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "SKARROW_WEBVIEW2_LOADER names a file that does not exist: ${source}")
    endif()
    set(depends "${source}")
    set_property(GLOBAL PROPERTY SKARROW_OUR_WEBVIEW2_LOADER_BUNDLED OFF)
  else()
    set(source $<TARGET_FILE:skarrow_webview2_loader>)
    set(depends skarrow_webview2_loader)
    set_property(GLOBAL PROPERTY SKARROW_OUR_WEBVIEW2_LOADER_BUNDLED ON)
  endif()
  add_custom_command(OUTPUT ${dir}/WebView2Loader.dll
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/WebView2Loader.dll
    DEPENDS ${depends}
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${dir}/WebView2Loader.dll)
  install(FILES ${dir}/WebView2Loader.dll DESTINATION ${destination} ${ARGN})
endfunction()
