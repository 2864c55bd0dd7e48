#pragma once
// A small client of the D-Bus session bus on plain libdbus, for what Linux desktops offer there
// (remote-desktop sessions, portals, the accessibility bus's address). Synchronous: every call
// ends at its own deadline, and so does every wait for a signal. No helper threads, no main
// loop: a Connection belongs to one thread at a time.
//
// Values cover what those interfaces speak: booleans, integers, doubles, strings, object paths,
// string arrays, a{sv} option dictionaries, arrays of values or of structs (AT-SPI's object
// references) and Unix file descriptors.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/deadline.h"
#include "common/result.h"
#include "common/unique_fd.h"

struct DBusConnection;
struct DBusMessage;
struct DBusMessageIter;

namespace common::dbus {

using common::Deadline;
using common::deadline_in;

struct ObjectPath {
  std::string value;
  bool operator==(const ObjectPath&) const = default;
};

// A value of a type this layer does not read: its key in a dictionary is still seen.
struct OtherValue {
  std::string signature;
  bool operator==(const OtherValue&) const = default;
};

using Value =
    std::variant<OtherValue, bool, std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, double,
                 std::string, ObjectPath, std::vector<std::string>>;

// a{sv}: the options and results of the desktops' interfaces.
using Dict = std::map<std::string, Value, std::less<>>;

// The entry `key` when it holds a T; nullptr when absent or of another type.
template <class T>
const T* find(const Dict& dict, std::string_view key) {
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : std::get_if<T>(&it->second);
}

// A 'v' argument of its own (a property's new value).
struct Variant {
  Value value;
};

// A descriptor to send; the message holds a duplicate, the caller keeps this one.
struct Fd {
  int fd = -1;
};

using Argument = std::variant<bool, std::int32_t, std::uint32_t, std::string, ObjectPath,
                              std::vector<std::string>, Dict, Variant, Fd>;

class ArgumentReader;

enum class MessageType { MethodCall, MethodReturn, Error, Signal, Other };

// Sole owner of one message.
class Message {
 public:
  static Result<Message> method_call(std::string_view destination, std::string_view path,
                                     std::string_view interface, std::string_view method,
                                     const std::vector<Argument>& arguments = {});
  static Result<Message> signal(std::string_view path, std::string_view interface,
                                std::string_view member,
                                const std::vector<Argument>& arguments = {});
  // The answer to this method call.
  Result<Message> method_return(const std::vector<Argument>& arguments = {}) const;
  Result<Message> error_reply(std::string_view name, std::string_view text) const;
  // Takes over one reference.
  explicit Message(DBusMessage* message);

  Message(Message&& other) noexcept;
  Message& operator=(Message&& other) noexcept;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message();

  // A call to a service that is not running does not start it (D-Bus activation).
  void set_no_auto_start();

  MessageType type() const;
  std::string_view path() const;
  std::string_view interface() const;
  std::string_view member() const;
  std::string_view sender() const;
  std::string_view error_name() const;
  std::string_view signature() const;
  bool is_signal(std::string_view interface, std::string_view member) const;
  // "org.example.Interface.Member", for error texts.
  std::string describe() const;

  ArgumentReader arguments() const;
  DBusMessage* get() const { return message_; }

 private:
  MaybeError append(const std::vector<Argument>& arguments);
  DBusMessage* message_ = nullptr;
};

// Reads a message's arguments in order; each read checks the type and moves on.
class ArgumentReader {
 public:
  explicit ArgumentReader(const Message& message);
  ArgumentReader(const ArgumentReader&) = delete;
  ArgumentReader& operator=(const ArgumentReader&) = delete;
  ~ArgumentReader();

  bool at_end() const;
  Result<bool> boolean();
  Result<std::int32_t> int32();
  Result<std::uint32_t> uint32();
  Result<std::string> string();
  Result<ObjectPath> object_path();
  Result<std::vector<std::string>> strings();
  Result<Dict> dict();
  // An array of values ("au", "as", ...), each read as a variant's value would be.
  Result<std::vector<Value>> values();
  // An array of structs ("a(so)"), each a list of its members' values.
  Result<std::vector<std::vector<Value>>> structs();
  Result<Value> variant();
  // A duplicate the caller owns.
  Result<UniqueFd> fd();

 private:
  MaybeError expect(int type, std::string_view what);
  std::unique_ptr<DBusMessageIter> iter_;
  std::string context_;
  int index_ = 0;
  bool has_arguments_ = false;
};

// Which signals the bus routes to a connection; empty members match anything.
struct MatchRule {
  std::string sender = {};
  std::string path = {};
  std::string interface = {};
  std::string member = {};
  // The bus's text form: "type='signal',interface='...'" (values quoted, quotes escaped).
  std::string text() const;
};

// The session bus address: DBUS_SESSION_BUS_ADDRESS, else the socket $XDG_RUNTIME_DIR/bus.
// Never the library's fallback that spawns a bus of its own (autolaunch): a helper process must
// not leave a stray daemon behind. The error says what is missing.
Result<std::string> session_bus_address();

class Connection {
 public:
  // A private connection, greeted within the deadline (the library's own greeting waits 25 s).
  static Result<std::unique_ptr<Connection>> open(const std::string& address, Deadline deadline);
  static Result<std::unique_ptr<Connection>> open_session(Deadline deadline);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Our name on the bus (":1.42").
  const std::string& unique_name() const { return unique_name_; }
  bool can_pass_fds() const;
  bool connected() const;

  // Sends a method call and waits for its answer until the deadline. An error answer is an error
  // text "NAME: message"; so is a timeout (org.freedesktop.DBus.Error.NoReply) and a lost bus.
  // Messages that arrive meanwhile wait for next_message().
  Result<Message> call(const Message& message, Deadline deadline);
  // Sends without waiting for an answer.
  MaybeError send(Message message);

  // Routes the signals that match to this connection (org.freedesktop.DBus.AddMatch).
  MaybeError add_match(const MatchRule& rule, Deadline deadline);
  // Whether `name` has an owner now; starts nothing.
  Result<bool> name_has_owner(std::string_view name, Deadline deadline);
  // org.freedesktop.DBus.Properties.Get, without starting the service.
  Result<Value> get_property(std::string_view destination, std::string_view path,
                             std::string_view interface, std::string_view name, Deadline deadline);

  // The next message the bus sent us (signals, calls) in arrival order, answers to call() aside;
  // nothing when none came by the deadline. An error when the bus connection is lost.
  Result<std::optional<Message>> next_message(Deadline deadline);
  // Waits for the signal interface.member on `path` (empty: any path). What arrives meanwhile
  // stays queued, in order, for next_message(). Nothing at the deadline.
  Result<std::optional<Message>> wait_for_signal(std::string_view path, std::string_view interface,
                                                 std::string_view member, Deadline deadline);
  // The same for the first signal that matches `rule` (its empty members match anything); a
  // sender must be the unique name (":1.42") the bus stamps on the signal.
  Result<std::optional<Message>> wait_for_signal(const MatchRule& rule, Deadline deadline);

  // The descriptor to poll for input when waiting on more than this connection; messages may
  // already be queued, so check has_queued() before polling.
  int poll_fd() const;
  bool has_queued();

 private:
  explicit Connection(DBusConnection* connection);
  Result<std::optional<Message>> receive(Deadline deadline);

  DBusConnection* connection_ = nullptr;
  std::string unique_name_;
  std::deque<Message> set_aside_;
};

// Whether `name` has an owner on the session bus now, through a connection of its own; false also
// when there is no session bus. Starts nothing.
bool session_name_has_owner(std::string_view name, Deadline deadline);

// The xdg-desktop-portal request pattern: a method that takes options with "handle_token"
// answers a Request object at once, and the outcome comes later as its Response signal.

// The Request object path the portal uses for `token` on the connection `unique_name`.
std::string portal_request_path(std::string_view unique_name, std::string_view token);

// Sends `call` (whose options carry "handle_token" = `token`), waits for its Response and gives
// its results; an error text names the method when the request was refused or cancelled, or
// when no answer came by the deadline.
Result<Dict> portal_request(Connection& connection, const Message& call, std::string_view token,
                            Deadline deadline);

}  // namespace common::dbus
