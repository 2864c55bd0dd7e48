// A remote-desktop session against a stand-in for mutter: the errors when mutter's interface is
// missing or refuses us, and the session's signals as mutter 43 shapes them (a MIME type list
// wrapped in a one-member struct) routed to the session that subscribed.
#include "common/gnome/remote_desktop.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "../linux/private_bus.h"

namespace common::gnome {
namespace {

using namespace std::chrono_literals;
using dbus::Connection;
using dbus::Message;
using dbus::test_support::append_mime_types_entry;
using dbus::test_support::Service;

constexpr const char* kSessionPath = "/org/gnome/Mutter/RemoteDesktop/Session/u1";
constexpr const char* kSessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";

// SelectionOwnerChanged({"mime-types": <(["text/html", "text/plain"],)>, "session-is-owner":
// <false>}), as mutter 43 sends it.
Message owner_changed() {
  Message signal(dbus_message_new_signal(kSessionPath, kSessionInterface, "SelectionOwnerChanged"));
  DBusMessageIter args, dict, entry, variant;
  dbus_message_iter_init_append(signal.get(), &args);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  append_mime_types_entry(&dict, {"text/html", "text/plain"});
  dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  const char* key = "session-is-owner";
  dbus_bool_t owner = FALSE;
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &owner);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(&dict, &entry);
  dbus_message_iter_close_container(&args, &dict);
  return signal;
}

using RemoteDesktopTest = dbus::test_support::PrivateSessionBus;

TEST_F(RemoteDesktopTest, WithoutMuttersInterfaceTheErrorNamesIt) {
  for (auto use : {RemoteDesktopSession::Use::Keyboard, RemoteDesktopSession::Use::Clipboard}) {
    auto session = RemoteDesktopSession::open(use);
    ASSERT_FALSE(session.ok());
    EXPECT_EQ(session.error(), kNoRemoteDesktopError);
  }
  EXPECT_FALSE(dbus::session_name_has_owner(kRemoteDesktopService, deadline_in(2s)));
}

TEST_F(RemoteDesktopTest, ARefusalIsNamed) {
  Service mutter(connect(), "org.gnome.Mutter.RemoteDesktop", [](Connection&, const Message& call) {
    return dbus::test_support::just(
        call.error_reply("org.freedesktop.DBus.Error.AccessDenied", "Session creation inhibited"));
  });
  EXPECT_TRUE(dbus::session_name_has_owner(kRemoteDesktopService, deadline_in(2s)));
  auto session = RemoteDesktopSession::open(RemoteDesktopSession::Use::Unstarted);
  ASSERT_FALSE(session.ok());
  EXPECT_EQ(session.error(),
            "GNOME remote desktop: CreateSession failed: org.freedesktop.DBus.Error.AccessDenied: "
            "Session creation inhibited");
}

TEST_F(RemoteDesktopTest, TheSessionsSignalsBecomeEvents) {
  std::mutex mutex;
  std::vector<std::string> calls;
  std::string client;
  auto client_name = [&] {
    std::lock_guard lock(mutex);
    return client;
  };
  Service mutter(
      connect(), "org.gnome.Mutter.RemoteDesktop", [&](Connection&, const Message& call) {
        std::lock_guard lock(mutex);
        calls.emplace_back(call.member());
        client = call.sender();
        std::vector<Message> out;
        if (call.member() == "CreateSession") {
          out.push_back(call.method_return({dbus::ObjectPath{kSessionPath}}).value());
        } else if (call.member() == "EnableClipboard") {
          out.push_back(call.method_return().value());
          // Another session's signal first: it must not reach this one.
          out.push_back(Message(dbus_message_new_signal(
              "/org/gnome/Mutter/RemoteDesktop/Session/u2", kSessionInterface, "Closed")));
          out.push_back(owner_changed());
          out.push_back(Message::signal(kSessionPath, kSessionInterface, "SelectionTransfer",
                                        {std::string("text/html"), std::uint32_t{7}})
                            .value());
        } else if (call.member() == "Get") {
          out.push_back(call.method_return({dbus::Variant{std::string("u1")}}).value());
        }
        return out;
      });
  auto session = RemoteDesktopSession::open(RemoteDesktopSession::Use::Clipboard, {"text/plain"});
  ASSERT_TRUE(session.ok()) << session.error();
  // Another client posing as mutter, straight to us: not the session's signal.
  auto forger = connect();
  auto forged = Message::signal(kSessionPath, kSessionInterface, "SelectionTransfer",
                                {std::string("text/plain"), std::uint32_t{99}});
  dbus_message_set_destination(forged->get(), client_name().c_str());
  ASSERT_FALSE(forger->send(std::move(forged).value()));
  auto synced = (*session)->sync(deadline_in(2s));
  ASSERT_FALSE(synced) << *synced;
  auto first = (*session)->next_event(deadline_in(2s));
  ASSERT_TRUE(first.ok() && first->has_value());
  const auto* changed = std::get_if<SelectionOwnerChanged>(&**first);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->mime_types, (std::vector<std::string>{"text/html", "text/plain"}));
  EXPECT_FALSE(changed->session_is_owner);
  auto second = (*session)->next_event(deadline_in(2s));
  ASSERT_TRUE(second.ok() && second->has_value());
  const auto* transfer = std::get_if<SelectionTransfer>(&**second);
  ASSERT_NE(transfer, nullptr);
  EXPECT_EQ(transfer->mime_type, "text/html");
  EXPECT_EQ(transfer->serial, 7u);
  auto none = (*session)->next_event(deadline_in(100ms));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  EXPECT_TRUE((*session)->alive());
  std::lock_guard lock(mutex);
  EXPECT_EQ(calls, (std::vector<std::string>{"CreateSession", "EnableClipboard", "Get"}));
}

}  // namespace
}  // namespace common::gnome
