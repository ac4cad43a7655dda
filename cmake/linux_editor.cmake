# The Linux editor: its process "skarrow-editor" is built on WebKitGTK 4.1
# (Debian's libwebkit2gtk-4.1-dev). Without it the Linux bundles ship no
# editor and hosts show their generic controls.
set(SKARROW_LINUX_EDITOR OFF)
if(NOT WIN32)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(SKARROW_WEBKIT QUIET IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 x11)
  endif()
  if(SKARROW_WEBKIT_FOUND)
    set(SKARROW_LINUX_EDITOR ON)
  else()
    message(STATUS "WebKitGTK 4.1 not found: the Linux modules are built without their editor")
  endif()
endif()
