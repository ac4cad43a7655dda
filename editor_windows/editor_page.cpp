// Messages between the page and the native side, on the editor thread.
#include "editor_host.h"

#include "editor_page_values.h"
#include "editor_protocol.h"
#include "editor_text.h"
#include "editor_thread.h"

#include <cstdlib>
#include <cstring>

namespace {

// Through the browser's view; dropped when the view cannot be obtained.
void post_to_page(editor_host *host, const wchar_t *text) {
  // The controller is null before the browser is ready and again once end_browser has cleared it,
  // so a message sent then is dropped. get_CoreWebView2 hands back a view with a reference of its
  // own, which Release drops after posting.
  ICoreWebView2Controller *controller = host->browser_controller;
  ICoreWebView2 *view = nullptr;
  if (!controller || FAILED(controller->get_CoreWebView2(&view)) || !view) return;
  view->PostWebMessageAsString(text);
  view->Release();
}

}  // namespace

void editor_send_value(editor_host *host, uint32_t index, float value) {
  // page_values has count entries, so an index at or past count is neither stored nor posted.
  if (index >= host->page_callbacks.count) return;
  // Stored before posting, so the store holds the last value sent, and editor_page_dispatch
  // receives that store with each page message.
  host->page_callbacks.page_values[index] = value;
  wchar_t message[editor_protocol_value_chars];
  editor_protocol_format_value(message, index, value);
  post_to_page(host, message);
}

void editor_send_text(editor_host *host, const char *text) {
  wchar_t *message = editor_text_to_utf16(L"m ", text, L"");
  // Null for invalid UTF-8 or a memory shortage: nothing is posted.
  if (!message) return;
  post_to_page(host, message);
  free(message);
}

void editor_serve_request(editor_host *host, const MSG &msg) {
  bool foreign;
  if (msg.message == WM_EDITOR_SET_PARAMETER) {
    // The low 32 bits of lParam carry the float's bits and bit 32 the foreign flag, which the cast
    // drops. Example: index 3 with 0.5f from a foreign thread arrives as lParam 0x13F000000; the
    // cast gives 0x3F000000, which is 0.5f.
    uint32_t bits = static_cast<uint32_t>(msg.lParam);
    float value;
    memcpy(&value, &bits, sizeof value);
    editor_send_value(host, static_cast<uint32_t>(msg.wParam), value);
    foreign = (msg.lParam & editor_foreign_value) != 0;
  } else {
    editor_send_text(host, reinterpret_cast<const char *>(msg.lParam));
    foreign = msg.wParam == editor_foreign_text;
  }
  // Released only after the post, so a waiting caller returns once the browser has the message;
  // the foreign flag picks the semaphore so a foreign caller never takes the host thread's reply.
  ReleaseSemaphore(foreign ? host->foreign_reply_semaphore : host->reply_semaphore, 1, nullptr);
}

namespace {

void relay_gesture(void *context, editor_page_kind kind, uint32_t index, float value) {
  editor_page_callbacks &page = static_cast<editor_host *>(context)->page_callbacks;
  // Any kind other than begin or set runs param_end.
  auto relay = kind == editor_page_begin ? page.param_begin
               : kind == editor_page_set ? page.param_set
                                         : page.param_end;
  relay(page.context, index, value);
}

void send_stored_value(void *context, uint32_t index, float value) {
  editor_send_value(static_cast<editor_host *>(context), index, value);
}

void send_text(void *context, const char *text) {
  editor_host_send_text(static_cast<editor_host *>(context), text);
}

void hand_text(void *context, const char *text) {
  editor_host *host = static_cast<editor_host *>(context);
  // Without a handler the text is dropped; replies go through editor_host_send_text.
  if (host->page_callbacks.message_handler) host->page_callbacks.message_handler(text, send_text, host);
}

}  // namespace

void editor_host_handle_page_message(editor_host *host, const char *text) {
  const editor_page_actions actions = {host, relay_gesture, send_stored_value, hand_text};
  editor_page_dispatch(host->page_callbacks.page_values, host->page_callbacks.count, text, actions);
}
