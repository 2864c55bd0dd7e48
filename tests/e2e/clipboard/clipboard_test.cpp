// The X11 clipboard against xclip, an independent peer, on a real X server.

// gtest first: Xlib's None macro would clash with its internals.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on
#include <spng.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "common/clipboard/content.h"
#include "common/clipboard/keeper.h"
#include "common/clipboard/wire_format.h"
#include "common/x11/clipboard.h"
#include "peer.h"

extern char** environ;

namespace {

using namespace clipboard_test;
using common::x11::Clipboard;
using RgbaPixels = common::RgbaImage;
namespace core = common::clipboard;

Clipboard& clipboard() {
  static Clipboard* instance = [] {
    auto result = Clipboard::instance();
    if (!result) {
      std::cerr << "no clipboard: " << result.error() << "\n";
      std::abort();
    }
    return result.value();
  }();
  return *instance;
}

Outcome xclip_out(const std::string& target) {
  return run({"xclip", "-o", "-selection", "clipboard", "-t", target});
}

// xclip serves from the background until another client takes the selection; it is ours to
// read once our reader sees its bytes.
void xclip_in(const std::string& target, const std::string& data) {
  run({"xclip", "-i", "-selection", "clipboard", "-t", target}, data, false);
  ASSERT_TRUE(eventually([&] {
    auto read = clipboard().reader().read_target(target);
    return read && std::string(read.value().begin(), read.value().end()) == data;
  })) << "xclip never offered "
      << target;
}

bool lists(const std::string& targets, const std::string& target) {
  std::string line;
  for (char c : targets + "\n") {
    if (c != '\n') {
      line += c;
    } else if (line == target) {
      return true;
    } else {
      line.clear();
    }
  }
  return false;
}

std::vector<std::string> environment_without(const std::string& name) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string(*entry).rfind(name + "=", 0) != 0) env.emplace_back(*entry);
  }
  return env;
}

RgbaPixels test_image(std::uint32_t width, std::uint32_t height) {
  RgbaPixels image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 4093) & 0xFF);
  }
  return image;
}

std::optional<RgbaPixels> decode_png(const std::string& png) {
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, png.data(), png.size());
  spng_ihdr ihdr{};
  std::size_t size = 0;
  std::optional<RgbaPixels> image;
  if (spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
    image = RgbaPixels{ihdr.width, ihdr.height, std::vector<std::uint8_t>(size)};
    if (spng_decode_image(ctx, image->pixels.data(), size, SPNG_FMT_RGBA8, 0) != 0) image.reset();
  }
  spng_ctx_free(ctx);
  return image;
}

std::string encode_png(const RgbaPixels& image) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = image.width;
  ihdr.height = image.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  spng_encode_image(ctx, image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                    SPNG_ENCODE_FINALIZE);
  std::size_t length = 0;
  int error = 0;
  void* buffer = spng_get_png_buffer(ctx, &length, &error);
  std::string png(static_cast<const char*>(buffer), length);
  std::free(buffer);
  spng_ctx_free(ctx);
  return png;
}

// About 5 MB of text with multi-byte characters all through it.
std::string large_text() {
  std::string text;
  for (int line = 0; text.size() < 5'000'000; ++line) {
    text += "line " + std::to_string(line) + ": grüße, naïve, € and 😀 to make it UTF-8\n";
  }
  return text;
}

std::string utf16le_with_bom(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string result;
  for (const auto& line : lines) result += line + "|";
  return result;
}

TEST(ClipboardOwner, TextIsPastedInEveryTextTarget) {
  struct Case {
    std::string text;
    std::optional<std::string> latin1;  // the STRING form, absent when not representable
  };
  const Case cases[] = {
      {"hello", "hello"},
      {"café crème", "caf\xE9 cr\xE8me"},
      {"naïve € 😀", std::nullopt},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(clipboard().set_text(c.text), std::nullopt);
    EXPECT_EQ(xclip_out("UTF8_STRING").out, c.text);
    EXPECT_EQ(xclip_out("text/plain;charset=utf-8").out, c.text);
    Outcome latin1 = xclip_out("STRING");
    ASSERT_TRUE(latin1.exited);
    if (c.latin1) {
      EXPECT_EQ(latin1.out, *c.latin1);
    } else {
      EXPECT_NE(latin1.status, 0) << "STRING must be refused, not sent damaged";
    }
    auto read = clipboard().reader().read_text();
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value(), c.text);
  }
}

TEST(ClipboardOwner, HtmlIsOfferedWithItsPlainAlternative) {
  const std::string document =
      "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">"
      "</head><body><b>fett</b> grüße</body></html>";
  ASSERT_EQ(clipboard().set_html(document, "fett grüße"), std::nullopt);
  std::string targets = xclip_out("TARGETS").out;
  EXPECT_TRUE(lists(targets, "text/html")) << targets;
  EXPECT_TRUE(lists(targets, "UTF8_STRING")) << targets;
  EXPECT_EQ(xclip_out("text/html").out, document);
  EXPECT_EQ(xclip_out("UTF8_STRING").out, "fett grüße");
  auto html = clipboard().reader().read_html();
  ASSERT_TRUE(html && html.value());
  EXPECT_EQ(*html.value(), document);
}

TEST(ClipboardOwner, ImageIsServedAsPngOfTheSamePixels) {
  for (auto [width, height] : {std::pair{3u, 2u}, std::pair{4000u, 3000u}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    RgbaPixels image = test_image(width, height);
    ASSERT_EQ(clipboard().set_image(image), std::nullopt);
    std::string targets = xclip_out("TARGETS").out;
    EXPECT_TRUE(lists(targets, "image/png")) << targets;
    EXPECT_FALSE(lists(targets, "UTF8_STRING")) << targets;
    auto decoded = decode_png(xclip_out("image/png").out);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, width);
    EXPECT_EQ(decoded->height, height);
    EXPECT_TRUE(decoded->pixels == image.pixels);
    auto text = clipboard().reader().read_text();
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), common::x11::kNoTextError);
  }
  EXPECT_NE(clipboard().set_image(RgbaPixels{2, 2, std::vector<std::uint8_t>(15)}), std::nullopt);
}

TEST(ClipboardOwner, UnknownTargetsAreRefusedAndClearOffersNothing) {
  ASSERT_EQ(clipboard().set_text("something"), std::nullopt);
  Outcome unknown = xclip_out("application/x-not-offered");
  ASSERT_TRUE(unknown.exited) << "the requestor was left waiting";
  EXPECT_NE(unknown.status, 0);

  ASSERT_EQ(clipboard().clear(), std::nullopt);
  Outcome text = xclip_out("UTF8_STRING");
  ASSERT_TRUE(text.exited);
  EXPECT_NE(text.status, 0);
  auto read = clipboard().reader().read_text();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), common::x11::kNoTextError);
  auto targets = clipboard().reader().targets();
  ASSERT_TRUE(targets);
  EXPECT_EQ(joined(targets.value()), "TARGETS|TIMESTAMP|MULTIPLE|");
}

TEST(ClipboardRequestor, ReadsWhatXclipOwns) {
  const std::string png = encode_png(test_image(2, 2));
  auto text = [] {
    auto r = clipboard().reader().read_text();
    return r ? "text:" + r.value() : "error:" + r.error();
  };
  auto html = [] {
    auto r = clipboard().reader().read_html();
    return !r ? "error:" + r.error() : r.value() ? "html:" + *r.value() : std::string("none");
  };
  auto rtf = [] {
    auto r = clipboard().reader().read_rtf();
    if (!r || !r.value()) return std::string("none");
    return "rtf:" + std::string(r.value()->begin(), r.value()->end());
  };
  auto uris = [] {
    auto r = clipboard().reader().read_uri_list();
    return r ? joined(r.value()) : "error:" + r.error();
  };
  auto copied_files = [] {
    auto r = clipboard().reader().read_gnome_copied_files();
    return r ? joined(r.value()) : "error:" + r.error();
  };
  struct Case {
    std::string target;
    std::string bytes;
    std::function<std::string()> read;
    std::string expected;
  };
  const Case cases[] = {
      {"UTF8_STRING", "grüße", text, "text:grüße"},
      {"STRING",
       "gr\xFC\xDF"
       "e",
       text, "text:grüße"},
      {"text/plain;charset=utf-8", "ünï", text, "text:ünï"},
      {"text/html", "<p>grüße</p>", html, "html:<p>grüße</p>"},
      {"text/html", utf16le_with_bom(u"<p>grüße 😀</p>"), html, "html:<p>grüße 😀</p>"},
      {"text/html", "<p>x</p>", text, "error:" + std::string(common::x11::kNoTextError)},
      {"UTF8_STRING", "plain", html, "none"},
      {"text/rtf", "{\\rtf1 hi}", rtf, "rtf:{\\rtf1 hi}"},
      {"text/uri-list", "# copied\r\nfile:///tmp/a%20b\r\n\r\nfile:///tmp/c\r\n", uris,
       "file:///tmp/a%20b|file:///tmp/c|"},
      {"x-special/gnome-copied-files", "copy\nfile:///tmp/a\nfile:///tmp/b", copied_files,
       "file:///tmp/a|file:///tmp/b|"},
      {"image/png", png, text, "error:" + std::string(common::x11::kNoTextError)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + " -> " + c.expected);
    xclip_in(c.target, c.bytes);
    EXPECT_EQ(c.read(), c.expected);
  }
}

TEST(ClipboardTransfer, LargeContentCrossesBothWays) {
  const std::string text = large_text();
  ASSERT_EQ(clipboard().set_text(text), std::nullopt);
  Outcome pasted = xclip_out("UTF8_STRING");
  EXPECT_TRUE(pasted.out == text) << "got " << pasted.out.size() << " of " << text.size();

  xclip_in("UTF8_STRING", text);
  auto read = clipboard().reader().read_text();
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(read.value() == text) << "got " << read.value().size() << " of " << text.size();

  const std::string png = encode_png(test_image(4000, 3000));
  xclip_in("image/png", png);
  auto bytes = clipboard().reader().read_target("image/png");
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_TRUE(std::string(bytes.value().begin(), bytes.value().end()) == png);
}

// A requestor of our own, for what xclip cannot do: an INCR transfer read step by step, and
// MULTIPLE.
class RawRequestor {
 public:
  RawRequestor() : display_(XOpenDisplay(nullptr)) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display_, window_, PropertyChangeMask);
    property_ = XInternAtom(display_, "SLOW_READ", False);
  }
  ~RawRequestor() { XCloseDisplay(display_); }

  Atom atom(const char* name) { return XInternAtom(display_, name, False); }

  // Converts MULTIPLE with the given (target, property) pairs; the pair list as answered.
  std::vector<long> multiple(const std::vector<std::pair<const char*, const char*>>& pairs) {
    std::vector<long> list;
    for (auto [target, property] : pairs) {
      list.push_back(static_cast<long>(atom(target)));
      list.push_back(static_cast<long>(atom(property)));
    }
    XChangeProperty(display_, window_, property_, atom("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
    XConvertSelection(display_, atom("CLIPBOARD"), atom("MULTIPLE"), property_, window_,
                      CurrentTime);
    XEvent event;
    if (!next_event(event, [](const XEvent& e) { return e.type == SelectionNotify; }) ||
        event.xselection.property != property_) {
      return {};
    }
    return read_property(property_).items;
  }

  std::string bytes_of(const char* property) { return read_property(atom(property)).bytes; }

  // Asks for the target and takes the INCR announcement; no chunk comes before the next step.
  bool start(const char* target) {
    XConvertSelection(display_, XInternAtom(display_, "CLIPBOARD", False),
                      XInternAtom(display_, target, False), property_, window_, CurrentTime);
    XEvent event;
    if (!next_event(event, [](const XEvent& e) { return e.type == SelectionNotify; })) {
      return false;
    }
    return read_property(property_).type == atom("INCR");
  }

  std::string finish() {
    std::string data;
    for (;;) {
      XEvent event;
      auto new_value = [this](const XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.atom == property_ &&
               e.xproperty.state == PropertyNewValue;
      };
      if (!next_event(event, new_value)) return data;
      std::string chunk = read_property(property_).bytes;
      if (chunk.empty()) return data;
      data += chunk;
    }
  }

 private:
  bool next_event(XEvent& event, const std::function<bool(const XEvent&)>& wanted) {
    return eventually(
        [&] {
          while (XPending(display_) > 0) {
            XNextEvent(display_, &event);
            if (wanted(event)) return true;
          }
          return false;
        },
        5s);
  }

  struct Property {
    Atom type = None;
    std::string bytes;        // format 8
    std::vector<long> items;  // format 32
  };
  Property read_property(Atom property) {
    Property result;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, window_, property, 0, 0x1FFFFFFF, True, AnyPropertyType,
                       &result.type, &format, &count, &remaining, &data);
    if (data != nullptr && format == 8) result.bytes.assign(reinterpret_cast<char*>(data), count);
    if (data != nullptr && format == 32) {
      result.items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    }
    if (data != nullptr) XFree(data);
    return result;
  }

  Display* display_;
  Window window_;
  Atom property_;
};

TEST(ClipboardTransfer, StalledTransferNeitherBlocksOthersNorEndsWithOwnership) {
  const std::string text = large_text();
  ASSERT_EQ(clipboard().set_text(text), std::nullopt);
  RawRequestor slow;
  ASSERT_TRUE(slow.start("UTF8_STRING"));

  EXPECT_TRUE(xclip_out("UTF8_STRING").out == text) << "a stalled requestor blocked another";

  run({"xclip", "-i", "-selection", "clipboard"}, "newer", false);
  ASSERT_TRUE(eventually([] {
    auto read = clipboard().reader().read_text();
    return read && read.value() == "newer";
  }));
  EXPECT_TRUE(slow.finish() == text) << "the transfer in flight did not survive SelectionClear";
}

// A setter whose caller gave up waiting must never take the selection afterwards: the caller
// was told that the clipboard did not change, and a paste now would paste something else.
// A server grab held by another client stalls our acquisitions; the serving thread works
// through queued setters in order, so the second one starts late, after its caller's wait.
TEST(ClipboardOwner, SetterThatGaveUpNeverTakesTheSelectionLater) {
  xclip_in("UTF8_STRING", "copied before");
  Display* grabber = XOpenDisplay(nullptr);
  ASSERT_NE(grabber, nullptr);
  XGrabServer(grabber);
  XSync(grabber, False);
  const auto grabbed_at = std::chrono::steady_clock::now();
  std::optional<std::string> first_error, second_error;
  std::thread first([&] { first_error = clipboard().set_text("first"); });
  std::this_thread::sleep_for(200ms);
  std::thread second([&] { second_error = clipboard().set_text("second"); });
  // Past the wait of both setters, and past the moment the old serving thread would still
  // try for the second one.
  std::this_thread::sleep_until(grabbed_at + 3500ms);
  XUngrabServer(grabber);
  XSync(grabber, False);
  first.join();
  second.join();
  EXPECT_TRUE(first_error);
  EXPECT_TRUE(second_error);
  const Atom selection = XInternAtom(grabber, "CLIPBOARD", False);
  const Window owner = XGetSelectionOwner(grabber, selection);
  EXPECT_FALSE(eventually([&] { return XGetSelectionOwner(grabber, selection) != owner; }, 1s))
      << "a setter that was told it failed took the clipboard later";
  XCloseDisplay(grabber);
  EXPECT_EQ(xclip_out("UTF8_STRING").out, "copied before");
}

TEST(ClipboardOwner, MultipleConvertsEachPairAndMarksTheRefusedOnes) {
  ASSERT_EQ(clipboard().set_html("<i>both</i>", "both"), std::nullopt);
  RawRequestor requestor;
  auto answered = requestor.multiple({{"text/html", "PART_ONE"},
                                      {"application/x-unknown", "PART_TWO"},
                                      {"UTF8_STRING", "PART_THREE"}});
  ASSERT_EQ(answered.size(), 6u);
  EXPECT_EQ(answered[1], static_cast<long>(requestor.atom("PART_ONE")));
  EXPECT_EQ(answered[3], static_cast<long>(None)) << "a refused pair keeps its property";
  EXPECT_EQ(answered[5], static_cast<long>(requestor.atom("PART_THREE")));
  EXPECT_EQ(requestor.bytes_of("PART_ONE"), "<i>both</i>");
  EXPECT_EQ(requestor.bytes_of("PART_THREE"), "both");
}

TEST(ClipboardRequestor, SilentOwnerTimesOutAndNoOwnerMeansNoText) {
  Display* silent = XOpenDisplay(nullptr);
  Window window = XCreateSimpleWindow(silent, DefaultRootWindow(silent), 0, 0, 1, 1, 0, 0, 0);
  Atom selection = XInternAtom(silent, "CLIPBOARD", False);
  XSetSelectionOwner(silent, selection, window, CurrentTime);
  ASSERT_EQ(XGetSelectionOwner(silent, selection), window);

  auto started = std::chrono::steady_clock::now();
  auto read = clipboard().reader().read_text();
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().find("timed out waiting for the clipboard owner"), std::string::npos)
      << read.error();
  EXPECT_LT(took, 3s);

  XCloseDisplay(silent);
  ASSERT_TRUE(eventually([] {
    auto targets = clipboard().reader().targets();
    return targets && targets.value().empty();
  }));
  read = clipboard().reader().read_text();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), common::x11::kNoTextError);
}

std::string self_path() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::vector<std::string> environment() {
  return environment_without("\x01");
}

TEST(ClipboardKeeper, ContentOutlivesItsOwnerButNeverDisplacesANewerCopy) {
  {
    Child owner({self_path(), "--own-and-persist", "kept after exit", KEEPER_PATH}, environment());
    ASSERT_EQ(owner.read_line(), "owned");
    owner.write_line("go");
    ASSERT_EQ(owner.read_line(), "persisted: ok");
    ASSERT_EQ(owner.wait(), 0);
  }
  EXPECT_EQ(xclip_out("UTF8_STRING").out, "kept after exit");
  xclip_in("UTF8_STRING", "taken from the keeper");
  EXPECT_TRUE(eventually([] { return count_processes(KEEPER_PATH) == 0; }))
      << "the keeper went on after losing the selection";

  {
    Child owner({self_path(), "--own-and-persist", "stale", KEEPER_PATH}, environment());
    ASSERT_EQ(owner.read_line(), "owned");
    xclip_in("UTF8_STRING", "copied meanwhile");
    owner.write_line("go");
    ASSERT_EQ(owner.read_line(), "persisted: ok");  // nothing of ours left to keep
    ASSERT_EQ(owner.wait(), 0);
  }
  EXPECT_TRUE(eventually([] { return count_processes(KEEPER_PATH) == 0; }));
  EXPECT_EQ(xclip_out("UTF8_STRING").out, "copied meanwhile");

  // The keeper's own guard, for a copy made after the owner decided to hand over.
  auto stale = core::serialize(*core::Content::text("stale"));
  const std::vector<std::string> arguments = {"x11", "--selection", "CLIPBOARD", "--previous-owner",
                                              "12345"};
  EXPECT_EQ(core::hand_to_keeper(KEEPER_PATH, arguments, stale),
            "the clipboard changed hands before the keeper could keep it");
  EXPECT_TRUE(eventually([] { return count_processes(KEEPER_PATH) == 0; }));
  EXPECT_EQ(xclip_out("UTF8_STRING").out, "copied meanwhile");
}

TEST(ClipboardKeeper, MissingOrBrokenKeeperFailsFast) {
  ASSERT_EQ(clipboard().set_text("nobody keeps this"), std::nullopt);
  for (const char* keeper : {"/nonexistent/clipboard-keeper", "/bin/false"}) {
    SCOPED_TRACE(keeper);
    Clipboard::set_keeper_path(keeper);
    auto started = std::chrono::steady_clock::now();
    auto error = clipboard().persist_on_exit();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_TRUE(error) << "a keeper that never took over was reported as keeping the content";
  }
  Clipboard::set_keeper_path("");
  auto read = clipboard().reader().read_text();
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value(), "nobody keeps this");
}

TEST(ClipboardInstance, NoDisplayIsReportedAsUnsupported) {
  Child child({self_path(), "--instance"}, environment_without("DISPLAY"));
  EXPECT_EQ(child.read_line(), std::string(common::x11::kUnsupportedError));
  EXPECT_EQ(child.wait(), 0);
}

// Without its wake-up pipe the serving thread would not notice a setter until some X event
// came along, and every set would wait out its time limit: refuse to start instead.
TEST(ClipboardInstance, MissingWakeUpPipeIsReportedNotWaitedOut) {
  Child child({self_path(), "--few-descriptors"}, environment());
  auto line = child.read_line();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->rfind("cannot prepare the clipboard's serving thread: ", 0), 0u) << *line;
  EXPECT_EQ(child.wait(), 0);
}

TEST(ClipboardInstance, LosingTheXServerEndsClipboardWorkNotTheProcess) {
  std::optional<Child> server;
  server.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten", "tcp"},
                 environment());
  auto display = server->read_line(10s);
  ASSERT_TRUE(display) << "Xvfb did not start";
  auto env = environment_without("DISPLAY");
  env.push_back("DISPLAY=:" + *display);
  Child child({self_path(), "--survive-server-loss"}, env);
  ASSERT_EQ(child.read_line(), "owned");
  server.reset();  // kills it
  child.write_line("go");
  EXPECT_EQ(child.read_line(),
            "read: cannot read the clipboard: the connection to the X server was lost");
  EXPECT_EQ(child.read_line(),
            "set: cannot take the clipboard selection: the connection to the X server was lost");
  EXPECT_EQ(child.wait(), 0);
}

// Child modes: the test starts its own executable to own the clipboard from another process.
int own_and_persist(const std::string& text, const std::string& keeper) {
  auto instance = Clipboard::instance();
  if (!instance || instance.value()->set_text(text)) return 1;
  std::cout << "owned" << std::endl;
  std::string go;
  std::getline(std::cin, go);
  Clipboard::set_keeper_path(keeper);
  auto error = instance.value()->persist_on_exit();
  std::cout << "persisted: " << (error ? *error : "ok") << std::endl;
  return 0;
}

int survive_server_loss() {
  auto instance = Clipboard::instance();
  if (!instance || instance.value()->set_text("abc")) return 1;
  // Leaves an open reading connection behind, to meet the server's end too.
  if (!instance.value()->reader().read_text()) return 1;
  std::cout << "owned" << std::endl;
  std::string go;
  std::getline(std::cin, go);
  auto read = instance.value()->reader().read_text();
  std::cout << "read: " << (read ? read.value() : read.error()) << std::endl;
  auto error = instance.value()->set_text("def");
  std::cout << "set: " << (error ? *error : "ok") << std::endl;
  return 0;
}

int report_instance() {
  auto instance = Clipboard::instance();
  std::cout << (instance ? "ok" : instance.error()) << std::endl;
  return 0;
}

// Room for the display connection but not for the two ends of a pipe.
int instance_with_few_descriptors() {
  const int lowest_free = dup(STDIN_FILENO);
  close(lowest_free);
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(lowest_free + 2);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
  return report_instance();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--own-and-persist") == 0) {
    return own_and_persist(argv[2], argv[3]);
  }
  if (argc == 2 && std::strcmp(argv[1], "--instance") == 0) return report_instance();
  if (argc == 2 && std::strcmp(argv[1], "--few-descriptors") == 0) {
    return instance_with_few_descriptors();
  }
  if (argc == 2 && std::strcmp(argv[1], "--survive-server-loss") == 0) {
    return survive_server_loss();
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
