#include "common/linux/dbus.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "common/visit.h"

// libdbus treats a malformed name, path or string handed to it as a programming error and aborts
// the process, so everything is validated here first and a bad value is an error text.

namespace common::dbus {

namespace {

constexpr const char* kBusService = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kLostConnection = "the D-Bus connection was lost";

// Frees a DBusError whatever happens to the text it carries.
class ErrorSlot {
 public:
  ErrorSlot() { dbus_error_init(&error_); }
  ~ErrorSlot() { dbus_error_free(&error_); }
  ErrorSlot(const ErrorSlot&) = delete;
  ErrorSlot& operator=(const ErrorSlot&) = delete;
  DBusError* get() { return &error_; }
  bool is_set() const { return dbus_error_is_set(&error_) != FALSE; }
  std::string text() const {
    if (!is_set()) return "unknown D-Bus error";
    return std::string(error_.name) + ": " + (error_.message ? error_.message : "");
  }

 private:
  DBusError error_;
};

std::string_view or_empty(const char* text) {
  return text == nullptr ? std::string_view() : std::string_view(text);
}

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};

template <class V, class... Fs>
decltype(auto) visit_all(V& value, Fs... functions) {
  return common::visit(Overloaded<Fs...>{functions...}, value);
}

void init_threads_once() {
  static std::once_flag once;
  std::call_once(once, [] { dbus_threads_init_default(); });
}

MaybeError check_string(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return "a D-Bus string cannot hold a NUL byte";
  const std::string copy(text);
  ErrorSlot error;
  if (!dbus_validate_utf8(copy.c_str(), error.get())) return "a D-Bus string must be UTF-8";
  return std::nullopt;
}

using Validator = dbus_bool_t (*)(const char*, DBusError*);

MaybeError check_name(std::string_view what, std::string_view name, Validator validate) {
  const std::string copy(name);
  ErrorSlot error;
  if (name.find('\0') != std::string_view::npos || !validate(copy.c_str(), error.get())) {
    return "not a valid D-Bus " + std::string(what) + ": \"" + copy + "\"";
  }
  return std::nullopt;
}

char type_code(const Value& value) {
  return visit_all(
      value, [](const OtherValue&) { return '\0'; }, [](bool) { return 'b'; },
      [](std::int32_t) { return 'i'; }, [](std::uint32_t) { return 'u'; },
      [](std::int64_t) { return 'x'; }, [](std::uint64_t) { return 't'; },
      [](double) { return 'd'; }, [](const std::string&) { return 's'; },
      [](const ObjectPath&) { return 'o'; }, [](const std::vector<std::string>&) { return 'a'; });
}

std::string signature_of(const Value& value) {
  const char code = type_code(value);
  return code == 'a' ? "as" : std::string(1, code);
}

// Appends basic values and containers; the first failure stops and is returned.
class Writer {
 public:
  explicit Writer(DBusMessageIter* iter) : iter_(iter) {}

  MaybeError argument(const Argument& argument) {
    return visit_all(
        argument, [&](bool value) { return boolean(value); },
        [&](std::int32_t value) { return basic(DBUS_TYPE_INT32, &value); },
        [&](std::uint32_t value) { return basic(DBUS_TYPE_UINT32, &value); },
        [&](const std::string& value) { return string(value); },
        [&](const ObjectPath& value) { return object_path(value); },
        [&](const std::vector<std::string>& value) { return strings(value); },
        [&](const Dict& value) { return dict(value); },
        [&](const Variant& value) { return variant(value.value); },
        [&](const Fd& value) { return basic(DBUS_TYPE_UNIX_FD, &value.fd); });
  }

 private:
  MaybeError basic(int type, const void* value) {
    if (!dbus_message_iter_append_basic(iter_, type, value)) return out_of_memory();
    return std::nullopt;
  }
  MaybeError boolean(bool value) {
    const dbus_bool_t flag = value ? TRUE : FALSE;
    return basic(DBUS_TYPE_BOOLEAN, &flag);
  }
  MaybeError string(const std::string& value) {
    if (auto error = check_string(value)) return error;
    const char* text = value.c_str();
    return basic(DBUS_TYPE_STRING, &text);
  }
  MaybeError object_path(const ObjectPath& value) {
    if (auto error = check_name("object path", value.value, dbus_validate_path)) return error;
    const char* text = value.value.c_str();
    return basic(DBUS_TYPE_OBJECT_PATH, &text);
  }
  MaybeError strings(const std::vector<std::string>& values) {
    return container(DBUS_TYPE_ARRAY, "s", [&](Writer& inner) -> MaybeError {
      for (const auto& value : values) {
        if (auto error = inner.string(value)) return error;
      }
      return std::nullopt;
    });
  }
  MaybeError dict(const Dict& values) {
    return container(DBUS_TYPE_ARRAY, "{sv}", [&](Writer& array) -> MaybeError {
      for (const auto& [key, value] : values) {
        auto entry = array.container(DBUS_TYPE_DICT_ENTRY, nullptr, [&](Writer& inner) {
          if (auto error = inner.string(key)) return error;
          return inner.variant(value);
        });
        if (entry) return entry;
      }
      return std::nullopt;
    });
  }
  MaybeError variant(const Value& value) {
    if (std::holds_alternative<OtherValue>(value)) {
      return "a value of type '" + std::get_if<OtherValue>(&value)->signature + "' cannot be sent";
    }
    const std::string signature = signature_of(value);
    return container(DBUS_TYPE_VARIANT, signature.c_str(), [&](Writer& inner) {
      return visit_all(
          value, [](const OtherValue&) -> MaybeError { return std::nullopt; },
          [&](bool v) { return inner.boolean(v); },
          [&](std::int32_t v) { return inner.basic(DBUS_TYPE_INT32, &v); },
          [&](std::uint32_t v) { return inner.basic(DBUS_TYPE_UINT32, &v); },
          [&](std::int64_t v) { return inner.basic(DBUS_TYPE_INT64, &v); },
          [&](std::uint64_t v) { return inner.basic(DBUS_TYPE_UINT64, &v); },
          [&](double v) { return inner.basic(DBUS_TYPE_DOUBLE, &v); },
          [&](const std::string& v) { return inner.string(v); },
          [&](const ObjectPath& v) { return inner.object_path(v); },
          [&](const std::vector<std::string>& v) { return inner.strings(v); });
    });
  }

  template <class Fill>
  MaybeError container(int type, const char* signature, Fill fill) {
    DBusMessageIter sub;
    if (!dbus_message_iter_open_container(iter_, type, signature, &sub)) return out_of_memory();
    Writer inner(&sub);
    MaybeError error = fill(inner);
    if (error) {
      dbus_message_iter_abandon_container(iter_, &sub);
      return error;
    }
    if (!dbus_message_iter_close_container(iter_, &sub)) return out_of_memory();
    return std::nullopt;
  }

  static MaybeError out_of_memory() { return "out of memory building a D-Bus message"; }

  DBusMessageIter* iter_;
};

std::string describe_type(int type) {
  return type == DBUS_TYPE_INVALID ? std::string("nothing")
                                   : "'" + std::string(1, char(type)) + "'";
}

Result<std::vector<std::string>> read_strings(DBusMessageIter* array) {
  std::vector<std::string> values;
  DBusMessageIter element;
  dbus_message_iter_recurse(array, &element);
  while (dbus_message_iter_get_arg_type(&element) == DBUS_TYPE_STRING) {
    const char* text = nullptr;
    dbus_message_iter_get_basic(&element, &text);
    values.emplace_back(or_empty(text));
    dbus_message_iter_next(&element);
  }
  return values;
}

std::string iter_signature(DBusMessageIter* iter) {
  char* signature = dbus_message_iter_get_signature(iter);
  std::string text = signature == nullptr ? std::string() : std::string(signature);
  dbus_free(signature);
  return text;
}

template <class T>
T get_basic(DBusMessageIter* iter) {
  T value{};
  dbus_message_iter_get_basic(iter, &value);
  return value;
}

// The value at `iter`. A struct of one member reads as that member: mutter 43 wraps its lists
// of MIME types that way.
Value read_value(DBusMessageIter* iter) {
  switch (dbus_message_iter_get_arg_type(iter)) {
    case DBUS_TYPE_BOOLEAN:
      return get_basic<dbus_bool_t>(iter) != FALSE;
    case DBUS_TYPE_INT32:
      return get_basic<dbus_int32_t>(iter);
    case DBUS_TYPE_UINT32:
      return get_basic<dbus_uint32_t>(iter);
    case DBUS_TYPE_INT64:
      return std::int64_t{get_basic<dbus_int64_t>(iter)};
    case DBUS_TYPE_UINT64:
      return std::uint64_t{get_basic<dbus_uint64_t>(iter)};
    case DBUS_TYPE_DOUBLE:
      return get_basic<double>(iter);
    case DBUS_TYPE_STRING:
      return std::string(or_empty(get_basic<const char*>(iter)));
    case DBUS_TYPE_OBJECT_PATH:
      return ObjectPath{std::string(or_empty(get_basic<const char*>(iter)))};
    case DBUS_TYPE_ARRAY:
      if (dbus_message_iter_get_element_type(iter) == DBUS_TYPE_STRING) {
        return std::move(read_strings(iter).value());
      }
      break;
    case DBUS_TYPE_STRUCT: {
      DBusMessageIter member;
      dbus_message_iter_recurse(iter, &member);
      DBusMessageIter next = member;
      if (!dbus_message_iter_next(&next)) return read_value(&member);
      break;
    }
    default:
      break;
  }
  return OtherValue{iter_signature(iter)};
}

// The value inside a variant at `iter`.
Value read_variant(DBusMessageIter* iter) {
  DBusMessageIter inner;
  dbus_message_iter_recurse(iter, &inner);
  return read_value(&inner);
}

}  // namespace

// --- Message ---

Message::Message(DBusMessage* message) : message_(message) {}
Message::Message(Message&& other) noexcept : message_(std::exchange(other.message_, nullptr)) {}
Message& Message::operator=(Message&& other) noexcept {
  std::swap(message_, other.message_);
  return *this;
}
Message::~Message() {
  if (message_ != nullptr) dbus_message_unref(message_);
}

Result<Message> Message::method_call(std::string_view destination, std::string_view path,
                                     std::string_view interface, std::string_view method,
                                     const std::vector<Argument>& arguments) {
  if (!destination.empty()) {
    if (auto error = check_name("bus name", destination, dbus_validate_bus_name)) {
      return fail(*error);
    }
  }
  if (auto error = check_name("object path", path, dbus_validate_path)) return fail(*error);
  if (auto error = check_name("interface", interface, dbus_validate_interface)) {
    return fail(*error);
  }
  if (auto error = check_name("member", method, dbus_validate_member)) return fail(*error);
  const std::string destination_text(destination);
  Message message(dbus_message_new_method_call(
      destination.empty() ? nullptr : destination_text.c_str(), std::string(path).c_str(),
      std::string(interface).c_str(), std::string(method).c_str()));
  if (message.get() == nullptr) return fail("out of memory building a D-Bus message");
  if (auto error = message.append(arguments)) return fail(*error);
  return message;
}

Result<Message> Message::signal(std::string_view path, std::string_view interface,
                                std::string_view member, const std::vector<Argument>& arguments) {
  if (auto error = check_name("object path", path, dbus_validate_path)) return fail(*error);
  if (auto error = check_name("interface", interface, dbus_validate_interface)) {
    return fail(*error);
  }
  if (auto error = check_name("member", member, dbus_validate_member)) return fail(*error);
  Message message(dbus_message_new_signal(std::string(path).c_str(), std::string(interface).c_str(),
                                          std::string(member).c_str()));
  if (message.get() == nullptr) return fail("out of memory building a D-Bus message");
  if (auto error = message.append(arguments)) return fail(*error);
  return message;
}

Result<Message> Message::method_return(const std::vector<Argument>& arguments) const {
  if (type() != MessageType::MethodCall) return fail("only a method call can be answered");
  Message reply(dbus_message_new_method_return(message_));
  if (reply.get() == nullptr) return fail("out of memory building a D-Bus message");
  if (auto error = reply.append(arguments)) return fail(*error);
  return reply;
}

Result<Message> Message::error_reply(std::string_view name, std::string_view text) const {
  if (type() != MessageType::MethodCall) return fail("only a method call can be answered");
  if (auto error = check_name("error name", name, dbus_validate_error_name)) return fail(*error);
  if (auto error = check_string(text)) return fail(*error);
  Message reply(
      dbus_message_new_error(message_, std::string(name).c_str(), std::string(text).c_str()));
  if (reply.get() == nullptr) return fail("out of memory building a D-Bus message");
  return reply;
}

MaybeError Message::append(const std::vector<Argument>& arguments) {
  DBusMessageIter iter;
  dbus_message_iter_init_append(message_, &iter);
  Writer writer(&iter);
  for (const auto& argument : arguments) {
    if (auto error = writer.argument(argument)) return error;
  }
  return std::nullopt;
}

void Message::set_no_auto_start() {
  dbus_message_set_auto_start(message_, FALSE);
}

MessageType Message::type() const {
  switch (dbus_message_get_type(message_)) {
    case DBUS_MESSAGE_TYPE_METHOD_CALL:
      return MessageType::MethodCall;
    case DBUS_MESSAGE_TYPE_METHOD_RETURN:
      return MessageType::MethodReturn;
    case DBUS_MESSAGE_TYPE_ERROR:
      return MessageType::Error;
    case DBUS_MESSAGE_TYPE_SIGNAL:
      return MessageType::Signal;
    default:
      return MessageType::Other;
  }
}

std::string_view Message::path() const {
  return or_empty(dbus_message_get_path(message_));
}
std::string_view Message::interface() const {
  return or_empty(dbus_message_get_interface(message_));
}
std::string_view Message::member() const {
  return or_empty(dbus_message_get_member(message_));
}
std::string_view Message::sender() const {
  return or_empty(dbus_message_get_sender(message_));
}
std::string_view Message::error_name() const {
  return or_empty(dbus_message_get_error_name(message_));
}
std::string_view Message::signature() const {
  return or_empty(dbus_message_get_signature(message_));
}

bool Message::is_signal(std::string_view interface_name, std::string_view member_name) const {
  return type() == MessageType::Signal && interface() == interface_name && member() == member_name;
}

std::string Message::describe() const {
  return std::string(interface()) + "." + std::string(member());
}

ArgumentReader Message::arguments() const {
  return ArgumentReader(*this);
}

// --- ArgumentReader ---

ArgumentReader::ArgumentReader(const Message& message)
    : iter_(std::make_unique<DBusMessageIter>()) {
  has_arguments_ = dbus_message_iter_init(message.get(), iter_.get()) != FALSE;
}

ArgumentReader::~ArgumentReader() = default;

bool ArgumentReader::at_end() const {
  return !has_arguments_ || dbus_message_iter_get_arg_type(iter_.get()) == DBUS_TYPE_INVALID;
}

MaybeError ArgumentReader::expect(int type, std::string_view what) {
  ++index_;
  const int found = at_end() ? DBUS_TYPE_INVALID : dbus_message_iter_get_arg_type(iter_.get());
  if (found == type) return std::nullopt;
  return "argument " + std::to_string(index_) + " should be " + std::string(what) + " (" +
         describe_type(type) + "), found " + describe_type(found);
}

Result<bool> ArgumentReader::boolean() {
  if (auto error = expect(DBUS_TYPE_BOOLEAN, "a boolean")) return fail(*error);
  const bool value = get_basic<dbus_bool_t>(iter_.get()) != FALSE;
  dbus_message_iter_next(iter_.get());
  return value;
}

Result<std::int32_t> ArgumentReader::int32() {
  if (auto error = expect(DBUS_TYPE_INT32, "an integer")) return fail(*error);
  const std::int32_t value = get_basic<dbus_int32_t>(iter_.get());
  dbus_message_iter_next(iter_.get());
  return value;
}

Result<std::uint32_t> ArgumentReader::uint32() {
  if (auto error = expect(DBUS_TYPE_UINT32, "an unsigned integer")) return fail(*error);
  const std::uint32_t value = get_basic<dbus_uint32_t>(iter_.get());
  dbus_message_iter_next(iter_.get());
  return value;
}

Result<std::string> ArgumentReader::string() {
  if (auto error = expect(DBUS_TYPE_STRING, "a string")) return fail(*error);
  std::string value(or_empty(get_basic<const char*>(iter_.get())));
  dbus_message_iter_next(iter_.get());
  return value;
}

Result<ObjectPath> ArgumentReader::object_path() {
  if (auto error = expect(DBUS_TYPE_OBJECT_PATH, "an object path")) return fail(*error);
  ObjectPath value{std::string(or_empty(get_basic<const char*>(iter_.get())))};
  dbus_message_iter_next(iter_.get());
  return value;
}

Result<std::vector<std::string>> ArgumentReader::strings() {
  if (auto error = expect(DBUS_TYPE_ARRAY, "a string array")) return fail(*error);
  if (dbus_message_iter_get_element_type(iter_.get()) != DBUS_TYPE_STRING) {
    return fail("argument " + std::to_string(index_) + " should be a string array ('as'), found '" +
                iter_signature(iter_.get()) + "'");
  }
  auto values = read_strings(iter_.get());
  dbus_message_iter_next(iter_.get());
  return values;
}

Result<std::vector<Value>> ArgumentReader::values() {
  if (auto error = expect(DBUS_TYPE_ARRAY, "an array")) return fail(*error);
  std::vector<Value> values;
  DBusMessageIter element;
  dbus_message_iter_recurse(iter_.get(), &element);
  while (dbus_message_iter_get_arg_type(&element) != DBUS_TYPE_INVALID) {
    values.push_back(read_value(&element));
    dbus_message_iter_next(&element);
  }
  dbus_message_iter_next(iter_.get());
  return values;
}

Result<std::vector<std::vector<Value>>> ArgumentReader::structs() {
  if (auto error = expect(DBUS_TYPE_ARRAY, "an array of structs")) return fail(*error);
  if (dbus_message_iter_get_element_type(iter_.get()) != DBUS_TYPE_STRUCT) {
    return fail("argument " + std::to_string(index_) + " should be an array of structs, found '" +
                iter_signature(iter_.get()) + "'");
  }
  std::vector<std::vector<Value>> structs;
  DBusMessageIter element;
  dbus_message_iter_recurse(iter_.get(), &element);
  while (dbus_message_iter_get_arg_type(&element) == DBUS_TYPE_STRUCT) {
    std::vector<Value>& members = structs.emplace_back();
    DBusMessageIter member;
    dbus_message_iter_recurse(&element, &member);
    while (dbus_message_iter_get_arg_type(&member) != DBUS_TYPE_INVALID) {
      members.push_back(read_value(&member));
      dbus_message_iter_next(&member);
    }
    dbus_message_iter_next(&element);
  }
  dbus_message_iter_next(iter_.get());
  return structs;
}

Result<Dict> ArgumentReader::dict() {
  if (auto error = expect(DBUS_TYPE_ARRAY, "an option dictionary")) return fail(*error);
  const std::string signature = iter_signature(iter_.get());
  if (signature != "a{sv}") {
    return fail("argument " + std::to_string(index_) +
                " should be an option dictionary ('a{sv}'), found '" + signature + "'");
  }
  Dict values;
  DBusMessageIter entry;
  dbus_message_iter_recurse(iter_.get(), &entry);
  while (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter member;
    dbus_message_iter_recurse(&entry, &member);
    std::string key(or_empty(get_basic<const char*>(&member)));
    dbus_message_iter_next(&member);
    values.insert_or_assign(std::move(key), read_variant(&member));
    dbus_message_iter_next(&entry);
  }
  dbus_message_iter_next(iter_.get());
  return values;
}

Result<Value> ArgumentReader::variant() {
  if (auto error = expect(DBUS_TYPE_VARIANT, "a variant")) return fail(*error);
  Value value = read_variant(iter_.get());
  dbus_message_iter_next(iter_.get());
  return value;
}

Result<UniqueFd> ArgumentReader::fd() {
  if (auto error = expect(DBUS_TYPE_UNIX_FD, "a file descriptor")) return fail(*error);
  UniqueFd value(get_basic<int>(iter_.get()));
  dbus_message_iter_next(iter_.get());
  if (!value) return fail("the file descriptor of argument " + std::to_string(index_) + " is lost");
  return value;
}

// --- MatchRule ---

std::string MatchRule::text() const {
  std::string rule = "type='signal'";
  auto add = [&rule](const char* key, const std::string& value) {
    if (value.empty()) return;
    rule += std::string(",") + key + "='";
    for (char c : value) rule += c == '\'' ? std::string("'\\''") : std::string(1, c);
    rule += "'";
  };
  add("sender", sender);
  add("path", path);
  add("interface", interface);
  add("member", member);
  return rule;
}

// --- Connection ---

Result<std::string> session_bus_address() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return std::string(address);
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  if (runtime_dir == nullptr || *runtime_dir == '\0') {
    return fail("no session bus: DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR are not set");
  }
  const std::string socket_path = std::string(runtime_dir) + "/bus";
  struct stat info {};
  if (stat(socket_path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
    return fail("no session bus: DBUS_SESSION_BUS_ADDRESS is not set and " + socket_path +
                " is no socket");
  }
  char* escaped = dbus_address_escape_value(socket_path.c_str());
  if (escaped == nullptr) return fail("out of memory");
  std::string text = std::string("unix:path=") + escaped;
  dbus_free(escaped);
  return text;
}

Connection::Connection(DBusConnection* connection) : connection_(connection) {}

Connection::~Connection() {
  // A private connection that is only unreferenced stays open.
  dbus_connection_close(connection_);
  dbus_connection_unref(connection_);
}

Result<std::unique_ptr<Connection>> Connection::open(const std::string& address,
                                                     Deadline deadline) {
  init_threads_once();
  ErrorSlot error;
  DBusConnection* raw = dbus_connection_open_private(address.c_str(), error.get());
  if (raw == nullptr) return fail("cannot connect to the D-Bus bus: " + error.text());
  std::unique_ptr<Connection> connection(new Connection(raw));
  dbus_connection_set_exit_on_disconnect(raw, FALSE);
  auto hello = Message::method_call(kBusService, kBusPath, kBusService, "Hello");
  if (!hello) return fail(hello.error());
  auto reply = connection->call(*hello, deadline);
  if (!reply) return fail("the D-Bus bus did not greet us: " + reply.error());
  auto name = reply->arguments().string();
  if (!name) return fail("the D-Bus bus's greeting: " + name.error());
  connection->unique_name_ = *name;
  dbus_bus_set_unique_name(raw, name->c_str());
  return connection;
}

Result<std::unique_ptr<Connection>> Connection::open_session(Deadline deadline) {
  auto address = session_bus_address();
  if (!address) return fail(address.error());
  return open(*address, deadline);
}

bool Connection::can_pass_fds() const {
  return dbus_connection_can_send_type(connection_, DBUS_TYPE_UNIX_FD) != FALSE;
}

bool Connection::connected() const {
  return dbus_connection_get_is_connected(connection_) != FALSE;
}

Result<Message> Connection::call(const Message& message, Deadline deadline) {
  const int timeout_ms = milliseconds_left(deadline);
  if (timeout_ms <= 0) return fail("no time left to call " + message.describe());
  ErrorSlot error;
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, message.get(),
                                                                 timeout_ms, error.get());
  if (reply == nullptr) return fail(error.text());
  return Message(reply);
}

MaybeError Connection::send(Message message) {
  if (!dbus_connection_send(connection_, message.get(), nullptr)) return "out of memory";
  dbus_connection_flush(connection_);
  if (!connected()) return std::string(kLostConnection);
  return std::nullopt;
}

MaybeError Connection::add_match(const MatchRule& rule, Deadline deadline) {
  auto message =
      Message::method_call(kBusService, kBusPath, kBusService, "AddMatch", {Argument(rule.text())});
  if (!message) return message.error();
  auto reply = call(*message, deadline);
  if (!reply) return reply.error();
  return std::nullopt;
}

Result<bool> Connection::name_has_owner(std::string_view name, Deadline deadline) {
  auto message = Message::method_call(kBusService, kBusPath, kBusService, "NameHasOwner",
                                      {Argument(std::string(name))});
  if (!message) return fail(message.error());
  auto reply = call(*message, deadline);
  if (!reply) return fail(reply.error());
  return reply->arguments().boolean();
}

bool session_name_has_owner(std::string_view name, Deadline deadline) {
  auto connection = Connection::open_session(deadline);
  if (!connection) return false;
  auto owned = (*connection)->name_has_owner(name, deadline);
  return owned && *owned;
}

Result<Value> Connection::get_property(std::string_view destination, std::string_view path,
                                       std::string_view interface, std::string_view name,
                                       Deadline deadline) {
  auto message =
      Message::method_call(destination, path, kPropertiesInterface, "Get",
                           {Argument(std::string(interface)), Argument(std::string(name))});
  if (!message) return fail(message.error());
  message->set_no_auto_start();
  auto reply = call(*message, deadline);
  if (!reply) return fail(reply.error());
  return reply->arguments().variant();
}

Result<std::optional<Message>> Connection::receive(Deadline deadline) {
  for (bool read_once = false;; read_once = true) {
    if (DBusMessage* raw = dbus_connection_pop_message(connection_)) {
      Message message(raw);
      if (message.is_signal(DBUS_INTERFACE_LOCAL, "Disconnected")) return fail(kLostConnection);
      return std::optional<Message>(std::move(message));
    }
    const int timeout_ms = milliseconds_left(deadline);
    if (read_once && timeout_ms <= 0) return std::optional<Message>();
    if (!dbus_connection_read_write(connection_, timeout_ms)) return fail(kLostConnection);
  }
}

Result<std::optional<Message>> Connection::next_message(Deadline deadline) {
  if (!set_aside_.empty()) {
    Message message = std::move(set_aside_.front());
    set_aside_.pop_front();
    return std::optional<Message>(std::move(message));
  }
  return receive(deadline);
}

Result<std::optional<Message>> Connection::wait_for_signal(std::string_view path,
                                                           std::string_view interface,
                                                           std::string_view member,
                                                           Deadline deadline) {
  return wait_for_signal(MatchRule{.path = std::string(path),
                                   .interface = std::string(interface),
                                   .member = std::string(member)},
                         deadline);
}

Result<std::optional<Message>> Connection::wait_for_signal(const MatchRule& rule,
                                                           Deadline deadline) {
  auto wanted = [&rule](const Message& message) {
    auto matches = [](const std::string& expected, std::string_view actual) {
      return expected.empty() || expected == actual;
    };
    return message.type() == MessageType::Signal && matches(rule.sender, message.sender()) &&
           matches(rule.path, message.path()) && matches(rule.interface, message.interface()) &&
           matches(rule.member, message.member());
  };
  auto found = std::find_if(set_aside_.begin(), set_aside_.end(), wanted);
  if (found != set_aside_.end()) {
    Message message = std::move(*found);
    set_aside_.erase(found);
    return std::optional<Message>(std::move(message));
  }
  for (;;) {
    auto next = receive(deadline);
    if (!next || !next->has_value()) return next;
    if (wanted(**next)) return next;
    set_aside_.push_back(std::move(**next));
  }
}

int Connection::poll_fd() const {
  int fd = -1;
  if (!dbus_connection_get_unix_fd(connection_, &fd)) return -1;
  return fd;
}

bool Connection::has_queued() {
  return !set_aside_.empty() ||
         dbus_connection_get_dispatch_status(connection_) == DBUS_DISPATCH_DATA_REMAINS;
}

// --- Portal requests ---

std::string portal_request_path(std::string_view unique_name, std::string_view token) {
  std::string sender(unique_name.starts_with(':') ? unique_name.substr(1) : unique_name);
  std::replace(sender.begin(), sender.end(), '.', '_');
  return "/org/freedesktop/portal/desktop/request/" + sender + "/" + std::string(token);
}

Result<Dict> portal_request(Connection& connection, const Message& call, std::string_view token,
                            Deadline deadline) {
  constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
  const std::string method = call.describe();
  // Subscribed before the call: the portal may answer before its reply reaches us.
  const std::string path = portal_request_path(connection.unique_name(), token);
  MatchRule rule{.sender = std::string(or_empty(dbus_message_get_destination(call.get()))),
                 .path = path,
                 .interface = kRequestInterface,
                 .member = "Response"};
  if (auto error = connection.add_match(rule, deadline)) return fail(method + ": " + *error);
  auto reply = connection.call(call, deadline);
  if (!reply) return fail(method + ": " + reply.error());
  auto handle = reply->arguments().object_path();
  if (!handle) return fail(method + "'s answer: " + handle.error());
  if (handle->value != path) {
    // Portals older than the handle_token convention answer another path.
    rule.path = handle->value;
    if (auto error = connection.add_match(rule, deadline)) return fail(method + ": " + *error);
  }
  // Only the portal's own Response counts: any client may send us a signal.
  rule.sender = std::string(reply->sender());
  rule.path = handle->value;
  auto response = connection.wait_for_signal(rule, deadline);
  if (!response) return fail(method + ": " + response.error());
  if (!response->has_value()) return fail(method + ": the portal did not answer in time");
  auto arguments = (*response)->arguments();
  auto code = arguments.uint32();
  if (!code) return fail(method + "'s response: " + code.error());
  auto results = arguments.dict();
  if (!results) return fail(method + "'s response: " + results.error());
  if (*code == 1) return fail(method + " was cancelled by the user");
  if (*code != 0) return fail(method + " was refused (response " + std::to_string(*code) + ")");
  return results;
}

}  // namespace common::dbus
