# The bundles' layouts, written once: where each file of a bundle goes in the
# build tree (where the tests load the bundles as they ship) and under dist/
# (cmake --install). The modules are named quenvar-skarrow on every platform.
include_guard(GLOBAL)

set(SKARROW_MODULE_NAME quenvar-skarrow)
if(WIN32)
  set(SKARROW_DIST_PLATFORM windows-x64)
  set(SKARROW_VST3_ARCH x86_64-win)
  set(SKARROW_VST3_SUFFIX .vst3)
  set(SKARROW_LV2_SUFFIX .dll)
else()
  set(SKARROW_DIST_PLATFORM linux-x64)
  set(SKARROW_VST3_ARCH x86_64-linux)
  set(SKARROW_VST3_SUFFIX .so)
  set(SKARROW_LV2_SUFFIX .so)
endif()

# VST 3: Contents/<arch>/ holds the module and beside it the editor's
# WebView2Loader.dll (Windows) or skarrow-editor (Linux); Contents/Resources/
# holds moduleinfo.json and the page.
set(SKARROW_VST3_BUNDLE ${SKARROW_MODULE_NAME}.vst3)
set(SKARROW_VST3_BUNDLE_DIR ${CMAKE_BINARY_DIR}/vst3/${SKARROW_VST3_BUNDLE})
set(SKARROW_VST3_BINARY_DIR ${SKARROW_VST3_BUNDLE_DIR}/Contents/${SKARROW_VST3_ARCH})
set(SKARROW_VST3_RESOURCES_DIR ${SKARROW_VST3_BUNDLE_DIR}/Contents/Resources)
set(SKARROW_VST3_INSTALL_BINARY_DIR ${SKARROW_DIST_PLATFORM}/${SKARROW_VST3_BUNDLE}/Contents/${SKARROW_VST3_ARCH})
set(SKARROW_VST3_INSTALL_RESOURCES_DIR ${SKARROW_DIST_PLATFORM}/${SKARROW_VST3_BUNDLE}/Contents/Resources)

# LV2: the module, its Turtle, the page and the editor's loader or program
# side by side. In the build tree a folder of its own, so LV2_PATH can name it
# and find only this bundle.
set(SKARROW_LV2_BUNDLE ${SKARROW_MODULE_NAME}.lv2)
set(SKARROW_LV2_BUNDLE_DIR ${CMAKE_BINARY_DIR}/lv2/bundles/${SKARROW_LV2_BUNDLE})
set(SKARROW_LV2_INSTALL_DIR ${SKARROW_DIST_PLATFORM}/${SKARROW_LV2_BUNDLE})

# CLAP: one folder users copy whole, the module "quenvar-skarrow.clap" with
# the page and the editor's loader (Windows) or program (Linux) beside it.
set(SKARROW_CLAP_FOLDER ${SKARROW_MODULE_NAME}-clap)
set(SKARROW_CLAP_DIR ${CMAKE_BINARY_DIR}/clap/${SKARROW_CLAP_FOLDER})
set(SKARROW_CLAP_INSTALL_DIR ${SKARROW_DIST_PLATFORM}/${SKARROW_CLAP_FOLDER})
