// KWin's active layout against a stand-in for KWin's org.kde.keyboard on a private bus the tests
// start (tests/unit/linux/private_bus.h): the answers as the user switches layouts, the errors
// that leave the layout unknown, and a change of KWin's list of layouts, which counts only when
// KWin announces it.
#include "common/wayland/kwin_layouts.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../linux/private_bus.h"
#include "environment_keymap.h"

namespace common::wayland {
namespace {

using namespace std::chrono_literals;
using dbus::Connection;
using dbus::Message;
using dbus::test_support::PrivateSessionBus;
using dbus::test_support::ScopedEnv;
using dbus::test_support::Service;

constexpr const char* kPath = "/Layouts";
constexpr const char* kInterface = "org.kde.KeyboardLayouts";
constexpr const char* kNotTold = "KWin did not tell which of its keyboard layouts is active: ";

Message list_changed() {
  return Message::signal(kPath, kInterface, "layoutListChanged").value();
}

// getLayoutsList's a(sss): short name, variant, description.
Message layouts_list(const Message& call, int count) {
  Message reply = call.method_return().value();
  DBusMessageIter args, list, entry;
  dbus_message_iter_init_append(reply.get(), &args);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(sss)", &list);
  for (int i = 0; i < count; ++i) {
    const char* names[] = {"us", "", "English (US)"};
    dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &entry);
    for (const char* name : names) dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
    dbus_message_iter_close_container(&list, &entry);
  }
  dbus_message_iter_close_container(&args, &list);
  return reply;
}

// Answers as KWin does, with what the test sets; "announce" (a method of the test's own) makes
// it send layoutListChanged.
struct StandIn {
  std::atomic<std::uint32_t> layout = 0;
  std::atomic<int> listed = 2;
  std::atomic<bool> change_before_answer = false;
  std::mutex mutex;
  std::vector<std::string> calls;
  std::string client;

  std::vector<Message> answer(const Message& call) {
    std::vector<Message> out;
    {
      std::lock_guard lock(mutex);
      calls.emplace_back(call.member());
      if (call.member() != "announce") client = call.sender();
    }
    if (call.member() == "getLayout") {
      if (change_before_answer) out.push_back(list_changed());
      out.push_back(call.method_return({std::uint32_t{layout}}).value());
    } else if (call.member() == "getLayoutsList") {
      out.push_back(layouts_list(call, listed));
    } else if (call.member() == "announce") {
      out.push_back(list_changed());
      out.push_back(call.method_return().value());
    }
    return out;
  }
  std::vector<std::string> calls_so_far() {
    std::lock_guard lock(mutex);
    return calls;
  }
  std::string client_name() {
    std::lock_guard lock(mutex);
    return client;
  }
};

class KwinLayoutsTest : public PrivateSessionBus {
 protected:
  void SetUp() override {
    PrivateSessionBus::SetUp();
    keymap_ = keymap_for("us,ru");
  }
  std::unique_ptr<Service> start_kwin(StandIn& kwin) {
    return std::make_unique<Service>(
        connect(), "org.kde.keyboard",
        [&kwin](Connection&, const Message& call) { return kwin.answer(call); });
  }
  void call_kwin(const char* method) {
    auto connection = connect();
    auto call = Message::method_call("org.kde.keyboard", kPath, kInterface, method);
    ASSERT_TRUE(connection->call(*call, dbus::deadline_in(5s)).ok());
  }

  std::shared_ptr<Keymap> keymap_;
};

TEST_F(KwinLayoutsTest, EachAnswerIsAskedAnewAsTheUserSwitches) {
  StandIn kwin;
  auto service = start_kwin(kwin);
  auto layouts = KwinLayouts::connect();
  for (std::uint32_t active : {0u, 1u, 0u}) {
    kwin.layout = active;
    auto layout = layouts->active_layout(*keymap_);
    ASSERT_TRUE(layout.ok()) << layout.error();
    EXPECT_EQ(*layout, active);
  }
  EXPECT_TRUE(layouts->layouts_unchanged());
  EXPECT_EQ(kwin.calls_so_far(),
            (std::vector<std::string>{"getLayoutsList", "getLayout", "getLayout", "getLayout"}));
}

TEST_F(KwinLayoutsTest, WhatLeavesTheLayoutUnknownIsNamed) {
  {
    ScopedEnv no_address("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv no_runtime_dir("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(KwinLayouts::connect()->active_layout(*keymap_).error(),
              std::string(kNotTold) +
                  "no session bus: DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR are not set");
  }
  EXPECT_EQ(KwinLayouts::connect()->active_layout(*keymap_).error(),
            std::string(kNotTold) +
                "org.freedesktop.DBus.Error.NameHasNoOwner: Name \"org.kde.keyboard\" does not "
                "exist");
  Service refusing(connect(), "org.kde.keyboard", [](Connection&, const Message& call) {
    return dbus::test_support::just(
        call.error_reply("org.freedesktop.DBus.Error.AccessDenied", "not for you"));
  });
  EXPECT_EQ(KwinLayouts::connect()->active_layout(*keymap_).error(),
            std::string(kNotTold) + "org.freedesktop.DBus.Error.AccessDenied: not for you");
}

// KWin numbers the layouts of a keymap that is not the one read.
TEST_F(KwinLayoutsTest, AListOfAnotherLengthLeavesTheLayoutUnknown) {
  StandIn kwin;
  kwin.listed = 5;
  auto service = start_kwin(kwin);
  auto layouts = KwinLayouts::connect();
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(layouts->active_layout(*keymap_).error(),
              "KWin lists 5 keyboard layouts, and the seat's keymap has 2");
  }
  EXPECT_EQ(kwin.calls_so_far(), std::vector<std::string>{"getLayoutsList"});
}

TEST_F(KwinLayoutsTest, OnlyKwinsAnnouncedChangeOfItsListCounts) {
  StandIn kwin;
  auto service = start_kwin(kwin);
  auto layouts = KwinLayouts::connect();
  ASSERT_TRUE(layouts->active_layout(*keymap_).ok());
  // Another client of the bus, to everyone and straight to us: no change.
  auto forger = connect();
  ASSERT_FALSE(forger->send(list_changed()));
  Message straight = list_changed();
  ASSERT_TRUE(dbus_message_set_destination(straight.get(), kwin.client_name().c_str()));
  ASSERT_FALSE(forger->send(std::move(straight)));
  // What the forger sent has reached us before the bus answers it.
  ASSERT_TRUE(forger->name_has_owner("org.kde.keyboard", dbus::deadline_in(5s)).ok());
  ASSERT_TRUE(layouts->active_layout(*keymap_).ok());
  EXPECT_TRUE(layouts->layouts_unchanged());

  // KWin's own, between two requests.
  call_kwin("announce");
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (layouts->layouts_unchanged() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(layouts->layouts_unchanged());
  EXPECT_EQ(layouts->active_layout(*keymap_).error(),
            "KWin's list of keyboard layouts changed after the seat's keymap was read");
}

// A change KWin sends before it answers is seen by that very answer.
TEST_F(KwinLayoutsTest, AChangeBeforeTheAnswerIsSeenWithIt) {
  StandIn kwin;
  kwin.change_before_answer = true;
  auto service = start_kwin(kwin);
  auto layouts = KwinLayouts::connect();
  EXPECT_EQ(layouts->active_layout(*keymap_).error(),
            "KWin's list of keyboard layouts changed after the seat's keymap was read");
  EXPECT_FALSE(layouts->layouts_unchanged());
}

}  // namespace
}  // namespace common::wayland
