// The X11 side of the Linux editor tests: a parent window as a host makes
// one, pumping its events, pictures of windows and real pointer input through
// the XTest extension. Runs under Xvfb (the tests' ctest entries start it).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct x11_test_display {
  Display *display = nullptr;
  Window parent = 0;
};

// Opens $DISPLAY and maps an 800 x 400 parent window at left, top of the
// screen; false without a display.
bool x11_test_open(x11_test_display &x, int left = 0, int top = 0);
void x11_test_close(x11_test_display &x);

// Runs step (a host's idle work) and drains X events until done() holds;
// false when it does not within the limit (a hung editor, not a slow one).
bool x11_test_pump_until(x11_test_display &x, const std::function<void()> &step,
                         const std::function<bool()> &done, int limit_ms = 60000);

// The children of a window, as XQueryTree lists them.
std::vector<Window> x11_test_children(x11_test_display &x, Window window);
// A window's size; 0 by 0 when it does not exist.
void x11_test_size(x11_test_display &x, Window window, int &width, int &height);
bool x11_test_exists(x11_test_display &x, Window window);

// How many pixels of the window's picture (or of the rectangle at left, top
// of width by height in it) are close to the colour (0xRRGGBB).
int x11_test_count_colour(x11_test_display &x, Window window, uint32_t rgb, int left = 0, int top = 0,
                          int width = 0, int height = 0);

// A PNG of the window, written through ImageMagick's "import"; false on failure.
bool x11_test_screenshot(x11_test_display &x, Window window, const std::string &path);

// Real pointer input: press at (x0, y0) of the window, move in steps to
// (x1, y1), release; step() runs between the moves so the host keeps serving.
void x11_test_drag(x11_test_display &x, Window window, int x0, int y0, int x1, int y1,
                   const std::function<void()> &step, int steps = 10);
void x11_test_pointer_press(x11_test_display &x, Window window, int px, int py);
// Presses at (px, py) of the window and moves the pointer up a pixel at a
// time, running step between the moves, until done() holds; the button stays
// pressed. false when done() never holds within x11_test_pump_until's limit.
bool x11_test_press_and_drag_until(x11_test_display &x, Window window, int px, int py,
                                   const std::function<void()> &step, const std::function<bool()> &done);
void x11_test_pointer_move(x11_test_display &x, Window window, int px, int py);
void x11_test_pointer_release(x11_test_display &x);
// A real key press and release (an X keysym name such as "Up") to whichever
// window has the keyboard.
void x11_test_key(x11_test_display &x, const char *keysym);
