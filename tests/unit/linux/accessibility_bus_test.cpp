// The active application as the accessibility bus tells it, against a registry and its
// applications played by one service on a private bus.
#include "common/linux/accessibility_bus.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "private_bus.h"

namespace common::linux_desktop {
namespace {

using namespace std::chrono_literals;
using dbus::Argument;
using dbus::Connection;
using dbus::Message;
using dbus::ObjectPath;
using dbus::test_support::PrivateBus;
using dbus::test_support::ScopedEnv;
using dbus::test_support::Service;

constexpr std::uint32_t kActive = 1u << 1;
constexpr std::uint32_t kShowing = 1u << 25;

// An accessibility tree: applications by path, each with frames and their first state word.
struct Tree {
  struct Application {
    std::string name;
    std::vector<std::uint32_t> frame_states;
  };
  std::map<std::string, Application> applications;
  std::set<std::string> hung = {};  // paths whose calls are never answered
};

std::vector<Message> answer(const Tree& tree, const std::string& own_name, const Message& call) {
  const std::string path(call.path());
  std::vector<Message> out;
  if (tree.hung.count(path) != 0) return out;
  auto references = [&](const std::vector<std::string>& paths) {
    auto reply = call.method_return();
    DBusMessageIter args, array, item;
    dbus_message_iter_init_append(reply->get(), &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(so)", &array);
    for (const auto& child : paths) {
      const char* name = own_name.c_str();
      const char* child_path = child.c_str();
      dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &item);
      dbus_message_iter_append_basic(&item, DBUS_TYPE_STRING, &name);
      dbus_message_iter_append_basic(&item, DBUS_TYPE_OBJECT_PATH, &child_path);
      dbus_message_iter_close_container(&array, &item);
    }
    dbus_message_iter_close_container(&args, &array);
    out.push_back(std::move(reply).value());
  };
  if (call.member() == "GetChildren" && path == "/org/a11y/atspi/accessible/root") {
    std::vector<std::string> paths;
    for (const auto& [application, unused] : tree.applications) paths.push_back(application);
    references(paths);
  } else if (call.member() == "GetChildren" && tree.applications.count(path) != 0) {
    std::vector<std::string> frames;
    for (std::size_t i = 0; i < tree.applications.at(path).frame_states.size(); ++i) {
      frames.push_back(path + "/frame" + std::to_string(i));
    }
    references(frames);
  } else if (call.member() == "GetState") {
    const std::string application = path.substr(0, path.rfind("/frame"));
    const std::size_t index = std::stoul(path.substr(path.rfind("/frame") + 6));
    const std::uint32_t word = tree.applications.at(application).frame_states.at(index);
    Message reply(dbus_message_new_method_return(call.get()));
    DBusMessageIter args, array;
    dbus_message_iter_init_append(reply.get(), &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "u", &array);
    const dbus_uint32_t words[] = {word, 0};
    for (dbus_uint32_t w : words) dbus_message_iter_append_basic(&array, DBUS_TYPE_UINT32, &w);
    dbus_message_iter_close_container(&args, &array);
    out.push_back(std::move(reply));
  } else if (call.member() == "Get") {
    out.push_back(call.method_return({dbus::Variant{tree.applications.at(path).name}}).value());
  } else {
    out.push_back(call.error_reply("org.freedesktop.DBus.Error.UnknownMethod", "no").value());
  }
  return out;
}

class AccessibilityBusTest : public PrivateBus {
 protected:
  std::optional<std::string> active_in(const Tree& tree) {
    auto connection = connect();
    const std::string own_name = connection->unique_name();
    Service service(std::move(connection), "org.a11y.atspi.Registry",
                    [&tree, own_name](Connection&, const Message& call) {
                      return answer(tree, own_name, call);
                    });
    ScopedEnv bus("AT_SPI_BUS_ADDRESS", address_.c_str());
    return active_application_name(200ms);
  }
};

TEST_F(AccessibilityBusTest, TheApplicationWithAnActiveFrameIsNamed) {
  struct Case {
    const char* what;
    Tree tree;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"one of several frames active",
       {{{"/app/1", {"e2e_textwin", {kShowing}}},
         {"/app/2", {"gnome-terminal-server", {kShowing, kShowing | kActive}}}}},
       "gnome-terminal-server"},
      {"no frame active", {{{"/app/1", {"e2e_textwin", {kShowing}}}}}, std::nullopt},
      {"no applications", {}, std::nullopt},
      {"an application that hangs is passed over",
       {{{"/app/1", {"hung", {kActive}}}, {"/app/2", {"kgx", {kActive}}}}, {"/app/1"}},
       "kgx"},
  };
  for (const Case& c : cases) EXPECT_EQ(active_in(c.tree), c.name) << c.what;
}

TEST(AccessibilityBusWithoutBusTest, NoBusNoName) {
  ScopedEnv bus("AT_SPI_BUS_ADDRESS", nullptr);
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  EXPECT_EQ(find_accessibility_bus_address(200ms), std::nullopt);
  EXPECT_EQ(active_application_name(200ms), std::nullopt);
}

}  // namespace
}  // namespace common::linux_desktop
