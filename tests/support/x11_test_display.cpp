/*
 * Drives an X server for the editor tests: it opens a display with an 800 by 400 parent window,
 * pumps events while a test waits for a condition, measures and pictures windows, and sends real
 * pointer and key input through XTest. Every function works on the display and parent held in
 * x11_test_display, so x11_test_open must succeed first and x11_test_close ends the session.
 * Pointer positions are given relative to a window and turned into root coordinates for XTest, and
 * each input call flushes so the server gets the event at once.
 */
#include "x11_test_display.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Swallows every X error, so requests on a window that has gone fail quietly instead of ending the
// process through Xlib's default handler.
int ignore_errors(Display *, XErrorEvent *) { return 0; }

void root_position(x11_test_display &x, Window window, int px, int py, int &rx, int &ry) {
  Window child;
  XTranslateCoordinates(x.display, window, DefaultRootWindow(x.display), px, py, &rx, &ry, &child);
}

}  // namespace

bool x11_test_open(x11_test_display &x, int left, int top) {
  constexpr unsigned width = 800, height = 400;  // the editor's own size
  x.display = XOpenDisplay(nullptr);
  if (!x.display) return false;
  // A window of the editor may go at any moment in these tests.
  XSetErrorHandler(ignore_errors);
  int screen = DefaultScreen(x.display);
  x.parent = XCreateSimpleWindow(x.display, RootWindow(x.display, screen), left, top, width, height, 0,
                                 BlackPixel(x.display, screen), WhitePixel(x.display, screen));
  XSelectInput(x.display, x.parent, StructureNotifyMask);
  XMapWindow(x.display, x.parent);
  // Waits until the server has handled the create and map requests, so the window exists before
  // the caller hands it on.
  XSync(x.display, False);
  return true;
}

void x11_test_close(x11_test_display &x) {
  if (!x.display) return;
  XDestroyWindow(x.display, x.parent);
  XCloseDisplay(x.display);
  x.display = nullptr;
}

bool x11_test_pump_until(x11_test_display &x, const std::function<void()> &step,
                         const std::function<bool()> &done, int limit_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    if (step) step();
    // Events are read and dropped; done() has to look at state itself, not at events.
    while (XPending(x.display)) {
      XEvent event;
      XNextEvent(x.display, &event);
    }
    if (done()) return true;
    // The deadline is checked after done(), so a condition that holds on the last pass still
    // counts; with 5 ms sleeps the default 60000 ms allows about 12000 passes, fewer when step
    // takes time.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<Window> x11_test_children(x11_test_display &x, Window window) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  std::vector<Window> list;
  // On failure the list stays empty; the returned array is freed either way.
  if (XQueryTree(x.display, window, &root, &parent, &children, &n)) list.assign(children, children + n);
  if (children) XFree(children);
  return list;
}

void x11_test_size(x11_test_display &x, Window window, int &width, int &height) {
  XWindowAttributes a;
  width = height = 0;
  if (XGetWindowAttributes(x.display, window, &a)) {
    width = a.width;
    height = a.height;
  }
}

bool x11_test_exists(x11_test_display &x, Window window) {
  XWindowAttributes a;
  return XGetWindowAttributes(x.display, window, &a) != 0;
}

int x11_test_count_colour(x11_test_display &x, Window window, uint32_t rgb, int left, int top, int width,
                          int height) {
  // Antialiased edges are near the colour, not on it.
  constexpr int tolerance = 24;
  // A width or height of 0 or less, the defaults, means the whole window, measured now, from its
  // origin.
  if (width <= 0 || height <= 0) {
    x11_test_size(x, window, width, height);
    left = top = 0;
  }
  // A window that has gone measures 0 by 0 and counts nothing.
  if (width <= 0 || height <= 0) return 0;
  XImage *image =
      XGetImage(x.display, window, left, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return 0;
  int count = 0;
  // Splits 0xRRGGBB: 0x3366cc gives 51, 102, 204, and a pixel counts when every channel is within
  // 24, so 0x4a66cc (red 74) counts and 0x5066cc (red 80) does not.
  const int r = int(rgb >> 16 & 0xff), g = int(rgb >> 8 & 0xff), b = int(rgb & 0xff);
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      unsigned long p = XGetPixel(image, px, py);
      // The shifts read the pixel value as 0xRRGGBB, the layout of a 24-bit TrueColor visual.
      int pr = int(p >> 16 & 0xff), pg = int(p >> 8 & 0xff), pb = int(p & 0xff);
      if (abs(pr - r) <= tolerance && abs(pg - g) <= tolerance && abs(pb - b) <= tolerance) ++count;
    }
  XDestroyImage(image);
  return count;
}

bool x11_test_screenshot(x11_test_display &x, Window window, const std::string &path) {
  // Sync first, so drawing requests already sent have reached the server before import reads the
  // window.
  XSync(x.display, False);
  char command[512];
  snprintf(command, sizeof command, "import -display '%s' -window 0x%lx '%s'", DisplayString(x.display),
           window, path.c_str());
  // True only when the command ran and exited with 0.
  return std::system(command) == 0;
}

void x11_test_pointer_press(x11_test_display &x, Window window, int px, int py) {
  x11_test_pointer_move(x, window, px, py);
  // Button 1 stays down until x11_test_pointer_release.
  XTestFakeButtonEvent(x.display, 1, True, CurrentTime);
  XFlush(x.display);
}

bool x11_test_press_and_drag_until(x11_test_display &x, Window window, int px, int py,
                                   const std::function<void()> &step, const std::function<bool()> &done) {
  x11_test_pointer_press(x, window, px, py);
  return x11_test_pump_until(
      x,
      [&] {
        if (step) step();
        // Each pass runs step, then moves the pointer one pixel higher, the first move landing one
        // pixel above the press point; it keeps rising for as long as done() is false.
        x11_test_pointer_move(x, window, px, --py);
      },
      done);
}

void x11_test_pointer_move(x11_test_display &x, Window window, int px, int py) {
  int rx, ry;
  root_position(x, window, px, py, rx, ry);
  XTestFakeMotionEvent(x.display, DefaultScreen(x.display), rx, ry, CurrentTime);
  XFlush(x.display);
}

void x11_test_pointer_release(x11_test_display &x) {
  XTestFakeButtonEvent(x.display, 1, False, CurrentTime);
  XFlush(x.display);
}

void x11_test_drag(x11_test_display &x, Window window, int x0, int y0, int x1, int y1,
                   const std::function<void()> &step, int steps) {
  x11_test_pointer_press(x, window, x0, y0);
  for (int i = 1; i <= steps; ++i) {
    if (step) step();
    // Integer steps land exactly on the end point: from x0 10 to x1 20 in 10 steps the pointer
    // goes to 11, 12 and so on up to 20.
    x11_test_pointer_move(x, window, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
  }
  // Step runs once more after the last move, as it does between moves, before the button is
  // released.
  if (step) step();
  x11_test_pointer_release(x);
}

void x11_test_key(x11_test_display &x, const char *keysym) {
  // An unknown keysym name gives NoSymbol, and a keysym with no key in the map gives keycode 0.
  KeyCode code = XKeysymToKeycode(x.display, XStringToKeysym(keysym));
  XTestFakeKeyEvent(x.display, code, True, CurrentTime);
  XTestFakeKeyEvent(x.display, code, False, CurrentTime);
  XFlush(x.display);
}
