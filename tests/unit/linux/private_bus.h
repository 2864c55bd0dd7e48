#pragma once
// What the tests of the session bus client and its users share: a dbus-daemon of the test's own,
// started and stopped by a fixture, services answering on it from threads of their own, and
// environment variables set for one scope.

#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/linux/dbus.h"

namespace common::dbus::test_support {

using namespace std::chrono_literals;

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A dbus-daemon of the test's own, stopped when the fixture goes.
class PrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    UniqueFd read_end(pipe_fds[0]);
    UniqueFd write_end(pipe_fds[1]);
    // The daemon ends with the test even when a test aborts the process: it must not outlive
    // it, nor hold its output open. Only async-signal-safe calls between fork and exec.
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null_fd, 0);
    const pid_t parent = getpid();
    daemon_ = fork();
    ASSERT_GE(daemon_, 0) << std::strerror(errno);
    if (daemon_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      dup2(write_end.get(), 3);
      dup2(null_fd, 1);
      // It warns that it may not raise its descriptor limit, which is no matter here.
      dup2(null_fd, 2);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
             "--print-address=3", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(null_fd);
    write_end.reset();
    char buffer[512];
    std::string line;
    while (line.find('\n') == std::string::npos) {
      const ssize_t got = read(read_end.get(), buffer, sizeof buffer);
      ASSERT_GT(got, 0) << "dbus-daemon printed no address";
      line.append(buffer, static_cast<std::size_t>(got));
    }
    address_ = line.substr(0, line.find('\n'));
  }

  void TearDown() override { stop_bus(); }

  void stop_bus() {
    if (daemon_ <= 0) return;
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
    daemon_ = 0;
  }

  std::unique_ptr<Connection> connect() {
    auto connection = Connection::open(address_, deadline_in(5s));
    EXPECT_TRUE(connection.ok()) << connection.error();
    return connection.ok() ? std::move(connection).value() : nullptr;
  }

  std::string address_;
  pid_t daemon_ = 0;
};

// A private bus that is the session bus (DBUS_SESSION_BUS_ADDRESS) while the test runs, for code
// that opens the session bus itself.
class PrivateSessionBus : public PrivateBus {
 protected:
  void SetUp() override {
    PrivateBus::SetUp();
    session_ = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", address_.c_str());
  }
  std::unique_ptr<ScopedEnv> session_;
};

// A service on its own connection and thread: answers each call with `answer`.
class Service {
 public:
  using Answer = std::function<std::vector<Message>(Connection&, const Message&)>;
  Service(std::unique_ptr<Connection> connection, std::string name, Answer answer)
      : connection_(std::move(connection)), answer_(std::move(answer)) {
    auto request =
        Message::method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "RequestName", {name, std::uint32_t{4}});
    EXPECT_TRUE(connection_->call(*request, deadline_in(5s)).ok());
    thread_ = std::thread([this] { serve(); });
  }
  ~Service() {
    stop_ = true;
    thread_.join();
  }

 private:
  void serve() {
    while (!stop_) {
      auto next = connection_->next_message(deadline_in(20ms));
      if (!next) {
        ADD_FAILURE() << "the service lost its bus: " << next.error();
        return;
      }
      if (!next->has_value() || (*next)->type() != MessageType::MethodCall) continue;
      for (auto& out : answer_(*connection_, **next)) {
        if (auto error = connection_->send(std::move(out))) {
          ADD_FAILURE() << "the service could not answer: " << *error;
          return;
        }
      }
    }
  }

  std::unique_ptr<Connection> connection_;
  Answer answer_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

inline std::vector<Message> just(Result<Message> message) {
  std::vector<Message> out;
  if (message.ok()) out.push_back(std::move(message).value());
  return out;
}

// Appends to an a{sv} the entry "mime-types" holding `types` as mutter 43 sends it: a variant
// of (as), a list wrapped in a struct.
inline void append_mime_types_entry(DBusMessageIter* dict,
                                    std::initializer_list<const char*> types) {
  DBusMessageIter entry, variant, wrapper, list;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  const char* key = "mime-types";
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "(as)", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_STRUCT, nullptr, &wrapper);
  dbus_message_iter_open_container(&wrapper, DBUS_TYPE_ARRAY, "s", &list);
  for (const char* type : types) dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &type);
  dbus_message_iter_close_container(&wrapper, &list);
  dbus_message_iter_close_container(&variant, &wrapper);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

}  // namespace common::dbus::test_support
