// A CLIPBOARD owner that misbehaves on purpose, for the fault tests (no real program can be made
// to misbehave on cue). It takes the selection, prints "ready" and serves requests in one of
// these ways until another program takes the selection (or it is killed):
//
//   silent           never answers anything
//   stalled-incr     answers text targets with an INCR transfer and never sends a chunk
//   endless-incr     answers text targets with an INCR transfer whose chunks (4 MiB each) never
//                    end
//   format32         answers UTF8_STRING with 32-bit items instead of bytes
//   invalid-utf8     answers UTF8_STRING with bytes that are not UTF-8
//   garbage-targets  offers 10,000 made-up targets (TARGETS) and refuses every one of them
//   big MIB          offers a text of MIB mebibytes of "a", through INCR in 1 MiB chunks
//   hung-app         a window that takes the selection when Control+C is pressed in it and then
//                    never answers (a hung application); it does not take the selection at start
//                    and keeps running when it loses it. Prints "ready WINDOW-ID".
//
//   hostile_owner MODE [MIB]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Atoms {
  Atom clipboard, targets, utf8, incr, text_plain, property_stamp;
};

struct Transfer {
  Atom property;
  Atom type;
  std::size_t sent = 0;
  bool finished = false;
};

Display* display;
Window window;
Atoms atoms;
std::string mode;
std::size_t big_size = 0;
std::map<Window, Transfer> transfers;
constexpr std::size_t kEndlessChunk = std::size_t{4} << 20;
constexpr std::size_t kBigChunk = std::size_t{1} << 20;

// Requestor windows vanish mid-transfer; that is their business.
int ignore_errors(Display*, XErrorEvent*) {
  return 0;
}

Time server_time() {
  unsigned char nothing = 0;
  XChangeProperty(display, window, atoms.property_stamp, XA_INTEGER, 8, PropModeAppend, &nothing,
                  0);
  XEvent event;
  for (;;) {
    XWindowEvent(display, window, PropertyChangeMask, &event);
    if (event.xproperty.atom == atoms.property_stamp) return event.xproperty.time;
  }
}

bool take_selection() {
  XSetSelectionOwner(display, atoms.clipboard, window, server_time());
  return XGetSelectionOwner(display, atoms.clipboard) == window;
}

void notify(const XSelectionRequestEvent& request, Atom property) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.property = property;
  reply.xselection.time = request.time;
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
  XFlush(display);
}

bool is_text_target(Atom target) {
  return target == atoms.utf8 || target == XA_STRING || target == atoms.text_plain;
}

void answer_targets(const XSelectionRequestEvent& request) {
  std::vector<Atom> offered;
  if (mode == "garbage-targets") {
    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i) names.push_back("garbage-target-" + std::to_string(i));
    std::vector<char*> pointers;
    for (auto& name : names) pointers.push_back(name.data());
    offered.resize(names.size());
    XInternAtoms(display, pointers.data(), static_cast<int>(pointers.size()), False,
                 offered.data());
  } else {
    offered = {atoms.targets, atoms.utf8, XA_STRING};
  }
  XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(offered.data()),
                  static_cast<int>(offered.size()));
  notify(request, request.property);
}

void start_incremental(const XSelectionRequestEvent& request, long announced) {
  XSelectInput(display, request.requestor, PropertyChangeMask);
  XChangeProperty(display, request.requestor, request.property, atoms.incr, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&announced), 1);
  transfers[request.requestor] = Transfer{request.property, request.target};
  notify(request, request.property);
}

void answer_text(const XSelectionRequestEvent& request) {
  if (mode == "stalled-incr" || mode == "endless-incr") {
    start_incremental(request, 1L << 30);
  } else if (mode == "big") {
    start_incremental(request, static_cast<long>(big_size));
  } else if (mode == "format32") {
    long items[] = {0x68, 0x69, 0x21, 0x0A};
    XChangeProperty(display, request.requestor, request.property, atoms.utf8, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(items), 4);
    notify(request, request.property);
  } else if (mode == "invalid-utf8") {
    const unsigned char bytes[] = {'o', 'k', 0xFF, 0xFE, 0xC0, 0x80};
    XChangeProperty(display, request.requestor, request.property, atoms.utf8, 8, PropModeReplace,
                    bytes, sizeof bytes);
    notify(request, request.property);
  } else {
    notify(request, None);
  }
}

void on_request(const XSelectionRequestEvent& request) {
  if (mode == "silent" || mode == "hung-app") return;
  if (request.target == atoms.targets) return answer_targets(request);
  if (mode != "garbage-targets" && is_text_target(request.target)) return answer_text(request);
  notify(request, None);
}

// The requestor took the last chunk (deleted the property): the next one follows.
void on_property_deleted(const XPropertyEvent& event) {
  auto found = transfers.find(event.window);
  if (found == transfers.end() || event.atom != found->second.property) return;
  Transfer& transfer = found->second;
  if (mode == "stalled-incr") return;
  std::size_t size = kEndlessChunk;
  if (mode == "big") {
    size = std::min(kBigChunk, big_size - transfer.sent);
    if (transfer.finished) {
      transfers.erase(found);
      return;
    }
    transfer.finished = size == 0;
  }
  static const std::string chunk(kEndlessChunk, 'a');
  XChangeProperty(display, event.window, transfer.property, transfer.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(chunk.data()), static_cast<int>(size));
  transfer.sent += size;
  XFlush(display);
}

bool is_copy_key(XKeyEvent& key) {
  return (key.state & ControlMask) != 0 && XLookupKeysym(&key, 0) == XK_c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: hostile_owner MODE [MIB]\n");
    return 2;
  }
  mode = argv[1];
  if (mode == "big") big_size = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1) << 20;
  display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  XSetErrorHandler(ignore_errors);
  atoms = {XInternAtom(display, "CLIPBOARD", False),
           XInternAtom(display, "TARGETS", False),
           XInternAtom(display, "UTF8_STRING", False),
           XInternAtom(display, "INCR", False),
           XInternAtom(display, "text/plain;charset=utf-8", False),
           XInternAtom(display, "_HOSTILE_STAMP", False)};
  const bool visible = mode == "hung-app";
  window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, visible ? 200 : 1,
                               visible ? 100 : 1, 0, 0, 0xFFFFFF);
  XSelectInput(display, window, PropertyChangeMask | KeyPressMask | StructureNotifyMask);
  if (visible) {
    XClassHint hint{const_cast<char*>("hostile_owner"), const_cast<char*>("HostileOwner")};
    XSetClassHint(display, window, &hint);
    XMapWindow(display, window);
    XEvent event;
    do XNextEvent(display, &event);
    while (event.type != MapNotify);
    std::printf("ready %lu\n", window);
  } else {
    if (!take_selection()) return 1;
    std::printf("ready\n");
  }
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case SelectionRequest:
        on_request(event.xselectionrequest);
        break;
      case SelectionClear:
        if (!visible) return 0;
        break;
      case PropertyNotify:
        if (event.xproperty.state == PropertyDelete) on_property_deleted(event.xproperty);
        break;
      case KeyPress:
        if (visible && is_copy_key(event.xkey)) take_selection();
        break;
      default:
        break;
    }
  }
}
