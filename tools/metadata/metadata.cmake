# The metadata generator for this build: SKARROW_METADATA names the program to
# run and SKARROW_METADATA_DEPENDS what a generating step depends on. Native
# builds build it as one of their targets; cross builds configure
# tools/metadata on its own with the build machine's compiler, since the
# program runs during the build.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(skarrow_metadata_dir ${CMAKE_BINARY_DIR}/metadata-host)
  ExternalProject_Add(skarrow_metadata_host
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${skarrow_metadata_dir}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=c++ -DCMAKE_BUILD_TYPE=Release -DSKARROW_VERSION=${PROJECT_VERSION}.${SKARROW_BUILD_NUMBER}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${skarrow_metadata_dir}/skarrow-metadata)
  set(SKARROW_METADATA ${skarrow_metadata_dir}/skarrow-metadata)
  set(SKARROW_METADATA_DEPENDS skarrow_metadata_host ${SKARROW_METADATA})
else()
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/tools/metadata)
  set(SKARROW_METADATA $<TARGET_FILE:skarrow-metadata>)
  set(SKARROW_METADATA_DEPENDS skarrow-metadata)
endif()
