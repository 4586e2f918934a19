// window-shown: starts a program and prints the milliseconds until a window whose name starts with
// PREFIX is shown on the X display (viewable: mapped, and every window around it mapped), then ends
// the program and returns once its window has gone. It looks whenever the display reports a change
// of its windows and every 10 ms besides, never the half second xdotool's --sync waits between two
// looks. bench/window_startup.sh times the windows with it.
//
// Usage: window-shown PREFIX PROGRAM [ARGUMENT...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A window can go between being listed and being looked at: that is no error here.
int IgnoreError(Display*, XErrorEvent*) {
  return 0;
}

std::string WindowName(Display* display, Window window) {
  // The EWMH name in UTF-8 first, then the plain WM_NAME.
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &items,
                         &after, &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), items);
    XFree(data);
  }
  if (!name.empty()) return name;
  char* plain = nullptr;
  if (XFetchName(display, window, &plain) && plain) {
    name = plain;
    XFree(plain);
  }
  return name;
}

// A viewable window named PREFIX... among the top-level windows and the window manager's frames
// around them (three levels below the root).
bool Shown(Display* display, Window window, const std::string& prefix, int depth) {
  XWindowAttributes attributes;
  if (depth > 0 && XGetWindowAttributes(display, window, &attributes) &&
      attributes.map_state == IsViewable && WindowName(display, window).rfind(prefix, 0) == 0)
    return true;
  if (depth == 3) return false;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
  bool shown = false;
  for (unsigned int i = 0; i < count && !shown; ++i)
    shown = Shown(display, children[i], prefix, depth + 1);
  if (children) XFree(children);
  return shown;
}

// Waits until the window is shown (true) or gone (false), at most `limit`; false when the time
// runs out first, or when `child` ends before it is shown.
bool WaitFor(Display* display, const std::string& prefix, bool shown, pid_t child,
             std::chrono::milliseconds limit) {
  const Window root = DefaultRootWindow(display);
  const Clock::time_point end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (Shown(display, root, prefix, 0) == shown) return true;
    if (shown && waitpid(child, nullptr, WNOHANG) == child) return false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, 10);
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window-shown PREFIX PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const std::string prefix = argv[1];
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "window-shown: no X display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreError);
  // Every window made, mapped or reparented at the top wakes the wait at once.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "window-shown: %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }
  if (child < 0) return 1;
  const bool shown = WaitFor(display, prefix, true, child, std::chrono::seconds(60));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  // The window goes with its program; the next start must not find it.
  WaitFor(display, prefix, false, child, std::chrono::seconds(10));
  XCloseDisplay(display);
  if (!shown) {
    std::fprintf(stderr, "window-shown: no window named %s... was shown\n", prefix.c_str());
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(elapsed.count()));
  return 0;
}
