# skarrow_version_target(VERSION): the interface target skarrow_version, whose
# header skarrow_version.h states VERSION (major.minor.revision.build) to the
# code. The top-level project passes its project(VERSION) and build number; the metadata
# generator, configured on its own in cross builds, gets the same value.
include_guard(GLOBAL)

function(skarrow_version_target version)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "The version must have four numeric parts (major.minor.revision.build): ${version}")
  endif()
  set(skarrow_version ${version})
  set(skarrow_version_major ${CMAKE_MATCH_1})
  set(skarrow_version_minor ${CMAKE_MATCH_2})
  set(skarrow_version_revision ${CMAKE_MATCH_3})
  set(skarrow_version_build ${CMAKE_MATCH_4})
  set(dir ${CMAKE_BINARY_DIR}/generated/version)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/skarrow_version.h.in ${dir}/skarrow_version.h @ONLY)
  add_library(skarrow_version INTERFACE)
  target_include_directories(skarrow_version INTERFACE ${dir})
endfunction()
