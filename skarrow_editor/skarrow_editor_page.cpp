#include <cstdio>
#include <cstring>
#include <string>

#include "editor_link.h"
#include "editor_protocol.h"
#include "skarrow_editor.h"
#include "news_store_core.h"

namespace {

// The page's bridge, injected before any of its scripts runs: the interface
// the page uses on Windows, carried over WebKit's script message handler.
constexpr char bridge_script[] = R"js((() => {
  const listeners = new Set();
  const channel = window.webkit.messageHandlers.skarrow;
  const webview = {
    // Strings only, and only well-formed ones (no lone surrogate), as on
    // Windows, where anything else never reaches the native side.
    postMessage(message) {
      if (typeof message === "string" && message.isWellFormed()) channel.postMessage(message);
    },
    addEventListener(type, listener) { if (type === "message" && listener) listeners.add(listener); },
    removeEventListener(type, listener) { if (type === "message") listeners.delete(listener); },
  };
  window.chrome = window.chrome || {};
  Object.defineProperty(window.chrome, "webview", { value: webview });
  Object.defineProperty(window, "__skarrow_deliver", { value: (data) => {
    const event = new MessageEvent("message", { data });
    for (const listener of [...listeners]) {
      if (typeof listener === "function") listener.call(webview, event);
      else if (listener && typeof listener.handleEvent === "function") listener.handleEvent(event);
    }
  } });
})();)js";

// A JavaScript string literal of UTF-8 text.
std::string quoted(const char *text) {
  std::string out = "\"";
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c) {
    if (*c == '"' || *c == '\\') {
      out += '\\';
      out += char(*c);
    } else if (*c < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", *c);
      out += escape;
    } else {
      out += char(*c);
    }
  }
  return out + "\"";
}

// The news store's replies: "m " and the text, to the page.
void send_text(void *context, const char *text) {
  skarrow_editor_page_post(static_cast<skarrow_editor *>(context), (std::string("m ") + text).c_str());
}

// Page messages: strings only, as on Windows; texts go to the news store
// here, everything else to the module, which keeps the values.
void on_page_message(WebKitUserContentManager *, WebKitJavascriptResult *result, gpointer data) {
  skarrow_editor *editor = static_cast<skarrow_editor *>(data);
  JSCValue *value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char *text = jsc_value_to_string(value);
  editor_page_message message = editor_protocol_read(text, UINT64_MAX);
  if (message.kind == editor_page_text) {
    news_store_handle_message(message.text, send_text, editor);
  } else if (message.kind != editor_page_ignored) {
    // The message as read, not the page's bytes: whatever trails it stays here.
    char line[editor_protocol_value_chars];
    editor_protocol_format_page_message(line, message);
    skarrow_editor_send(editor, line);
  }
  g_free(text);
}

// The page itself loads in the view; links a page may open leave for the
// desktop's handler, every other address opens nothing.
gboolean on_decide_policy(WebKitWebView *view, WebKitPolicyDecision *decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction *action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char *uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const char *page = webkit_web_view_get_uri(view);
  bool own = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
             (!page || strcmp(page, "about:blank") == 0 || strncmp(uri, "file:", 5) == 0);
  if (own) return FALSE;
  webkit_policy_decision_ignore(decision);
  if (editor_link_may_open(uri)) g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
  return TRUE;
}

void run_script(WebKitWebView *view, const std::string &script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

}  // namespace

WebKitWebView *skarrow_editor_page_create(skarrow_editor *editor) {
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  WebKitUserScript *script =
      webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-received::skarrow", G_CALLBACK(on_page_message), editor);
  webkit_user_content_manager_register_script_message_handler(content, "skarrow");
  WebKitWebView *view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
  g_object_unref(content);
  WebKitSettings *settings = webkit_web_view_get_settings(view);
  // Drawn in software: a plug-in host's machine may have no usable GPU (and a
  // virtual display has none).
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), editor);
  return view;
}

bool skarrow_editor_page_load(skarrow_editor *editor, const char *page_path) {
  char *uri = g_filename_to_uri(page_path, nullptr, nullptr);
  if (!uri) return false;
  webkit_web_view_load_uri(editor->view, uri);
  g_free(uri);
  return true;
}

void skarrow_editor_page_post(skarrow_editor *editor, const char *message) {
  if (!g_utf8_validate(message, -1, nullptr)) return;
  run_script(editor->view, "window.__skarrow_deliver && window.__skarrow_deliver(" + quoted(message) + ")");
}
