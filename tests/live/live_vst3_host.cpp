/*
 * Loads a plug-in module through its GetPluginFactory export and drives controllers and their
 * views through raw vtables. open asks the factory for a controller, gives it the editor's
 * recording handler, makes a top-level parent when none is passed, then creates the view and
 * attaches it. close must run before the controller is released, which the editor's destructor
 * keeps by calling close first. state_blob turns plain values into the bytes a controller restores
 * from.
 */
#include "live_vst3_host.h"

#include "class_ids.h"
#include "state/state_blob.h"

#include <cstdlib>

ParamID live_vst3_editor::id(int index) const {
  ParameterInfo info{};
  // Info starts zeroed, so an index the controller leaves unfilled answers id 0.
  edit_vtbl()->getParameterInfo(edit, index, &info);
  return info.id;
}

uint32_t live_vst3_editor::close() {
  // A second close does nothing and answers 0, so the destructor after an explicit close releases
  // nothing twice.
  if (!view) return 0;
  view->vtbl->removed(view);
  uint32_t left = release(view);
  view = nullptr;
  return left;
}

live_vst3_editor::~live_vst3_editor() {
  close();
  if (edit) release(edit);
  // Only a parent that open created is stored here; a caller's window stays null in the editor and
  // is never destroyed by it.
  if (parent && IsWindow(parent)) DestroyWindow(parent);
}

live_vst3_host::live_vst3_host(const std::string &module_path) {
  module = LoadLibraryA(module_path.c_str());
  if (!module) return;
  auto entry = reinterpret_cast<IPluginFactory3 *(*)()>(
      reinterpret_cast<void *>(GetProcAddress(module, "GetPluginFactory")));
  factory = entry ? entry() : nullptr;
}

live_vst3_host::~live_vst3_host() {
  if (factory) release(factory);
  if (module) FreeLibrary(module);
}

std::unique_ptr<live_vst3_editor> live_vst3_host::open(HWND parent) {
  auto editor = std::make_unique<live_vst3_editor>();
  void *obj = nullptr;
  // Without a factory or a controller the editor comes back with every pointer null.
  if (!factory || factory->vtbl->createInstance(factory, controller_cid.bytes, IEditController_iid.bytes,
                                                &obj) != kResultOk)
    return editor;
  editor->edit = obj;
  editor->edit_vtbl()->setComponentHandler(editor->edit, editor->handler.handler());
  if (!parent) {
    // The class the editor fixture registered for its own parent window.
    parent = editor->parent =
        CreateWindowExW(0, L"skarrow_test_parent", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 500,
                        nullptr, nullptr, nullptr, nullptr);
  }
  editor->view = reinterpret_cast<IPlugView *>(editor->edit_vtbl()->createView(editor->edit, "editor"));
  if (editor->view && editor->view->vtbl->attached(editor->view, parent, "HWND") == kResultOk)
    editor->window = GetWindow(parent, GW_CHILD);
  return editor;
}

std::vector<uint8_t> live_vst3_host::state_blob(const float values[6]) {
  size_t size = 0;
  uint8_t *bytes = state_blob_save(values, 48000.0f, "vst3", &size);
  // A failed save gives a null pointer, which becomes an empty blob; free on null does nothing.
  std::vector<uint8_t> blob(bytes, bytes + (bytes ? size : 0));
  free(bytes);
  return blob;
}
