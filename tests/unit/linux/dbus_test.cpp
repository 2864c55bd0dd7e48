// The session bus client: messages built and read back without a bus, then calls, signals and
// descriptors through a private dbus-daemon that the test starts and stops itself.

#include "common/linux/dbus.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "private_bus.h"

namespace common::dbus {
namespace {

using namespace std::chrono_literals;
using test_support::append_mime_types_entry;
using test_support::just;
using test_support::PrivateBus;
using test_support::ScopedEnv;
using test_support::Service;

Message call_message(std::vector<Argument> arguments = {}) {
  auto message = Message::method_call("org.example.Test", "/org/example/Test", "org.example.Test",
                                      "Method", std::move(arguments));
  EXPECT_TRUE(message.ok()) << message.error();
  return std::move(message).value();
}

TEST(DbusMessageTest, ArgumentsComeBackAsTheyWereWritten) {
  Dict options{{"mime-types", std::vector<std::string>{"text/plain", "text/html"}},
               {"session-is-owner", true},
               {"count", std::uint32_t{7}},
               {"offset", std::int32_t{-3}},
               {"size", std::uint64_t{1} << 40},
               {"delta", std::int64_t{-5}},
               {"scale", 1.5},
               {"name", std::string("päste")},
               {"session", ObjectPath{"/org/example/Session/1"}}};
  Message message = call_message(
      {Argument(true), std::uint32_t{42}, std::int32_t{-1}, std::string("text/plain;charset=utf-8"),
       ObjectPath{"/org/example/Obj"}, std::vector<std::string>{"a", "", "c"}, options,
       Variant{std::string("inside")}});
  EXPECT_EQ(message.signature(), "buisoasa{sv}v");
  EXPECT_EQ(message.describe(), "org.example.Test.Method");

  auto in = message.arguments();
  EXPECT_EQ(*in.boolean(), true);
  EXPECT_EQ(*in.uint32(), 42u);
  EXPECT_EQ(*in.int32(), -1);
  EXPECT_EQ(*in.string(), "text/plain;charset=utf-8");
  EXPECT_EQ(in.object_path()->value, "/org/example/Obj");
  EXPECT_EQ(*in.strings(), (std::vector<std::string>{"a", "", "c"}));
  auto dict = in.dict();
  ASSERT_TRUE(dict.ok()) << dict.error();
  EXPECT_EQ(*dict, options);
  EXPECT_EQ(*find<bool>(*dict, "session-is-owner"), true);
  EXPECT_EQ(find<std::string>(*dict, "session-is-owner"), nullptr);
  EXPECT_EQ(find<bool>(*dict, "absent"), nullptr);
  EXPECT_EQ(*in.variant(), Value(std::string("inside")));
  EXPECT_TRUE(in.at_end());
}

TEST(DbusMessageTest, ReadingTheWrongTypeNamesBothAndReadsNothingMore) {
  Message message = call_message({std::uint32_t{1}, std::string("x")});
  auto in = message.arguments();
  auto wrong = in.string();
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error(), "argument 1 should be a string ('s'), found 'u'");
  auto past_end = Message(call_message()).arguments().object_path();
  ASSERT_FALSE(past_end.ok());
  EXPECT_EQ(past_end.error(), "argument 1 should be an object path ('o'), found nothing");
}

TEST(DbusMessageTest, ValuesOfOtherTypesKeepTheirKey) {
  // Portals' results carry entries such as a stream list, a(ua{sv}); here an a(ii).
  Message message = call_message();
  DBusMessageIter args, array, entry, variant, list;
  dbus_message_iter_init_append(message.get(), &args);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &array);
  dbus_message_iter_open_container(&array, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  const char* key = "streams";
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(ii)", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(ii)", &list);
  dbus_message_iter_close_container(&variant, &list);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(&array, &entry);
  dbus_message_iter_close_container(&args, &array);

  auto dict = message.arguments().dict();
  ASSERT_TRUE(dict.ok()) << dict.error();
  EXPECT_EQ(*dict, (Dict{{"streams", OtherValue{"a(ii)"}}}));
  auto sent = Message::method_call("org.example.Test", "/o", "org.example.Test", "M", {*dict});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "a value of type 'a(ii)' cannot be sent");
}

TEST(DbusMessageTest, ArraysOfValuesAndStructsAsAccessibilityAnswers) {
  // GetChildren answers a(so), GetState au; mutter wraps a type list as (as) in its variant.
  Message message = call_message();
  DBusMessageIter args, array, item, dict;
  dbus_message_iter_init_append(message.get(), &args);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(so)", &array);
  for (const char* name : {":1.5", ":1.9"}) {
    const char* path = "/org/a11y/atspi/accessible/root";
    dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &item);
    dbus_message_iter_append_basic(&item, DBUS_TYPE_STRING, &name);
    dbus_message_iter_append_basic(&item, DBUS_TYPE_OBJECT_PATH, &path);
    dbus_message_iter_close_container(&array, &item);
  }
  dbus_message_iter_close_container(&args, &array);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "u", &array);
  for (dbus_uint32_t word : {3u, 0x40u})
    dbus_message_iter_append_basic(&array, DBUS_TYPE_UINT32, &word);
  dbus_message_iter_close_container(&args, &array);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  append_mime_types_entry(&dict, {"text/html"});
  dbus_message_iter_close_container(&args, &dict);

  auto in = message.arguments();
  auto children = in.structs();
  ASSERT_TRUE(children.ok()) << children.error();
  ASSERT_EQ(children->size(), 2u);
  EXPECT_EQ((*children)[1], (std::vector<Value>{std::string(":1.9"),
                                                ObjectPath{"/org/a11y/atspi/accessible/root"}}));
  EXPECT_EQ(*in.values(), (std::vector<Value>{std::uint32_t{3}, std::uint32_t{0x40}}));
  auto options = in.dict();
  ASSERT_TRUE(options.ok()) << options.error();
  EXPECT_EQ(*find<std::vector<std::string>>(*options, "mime-types"),
            std::vector<std::string>{"text/html"});
  auto not_structs = call_message({std::vector<std::string>{"a"}}).arguments().structs();
  ASSERT_FALSE(not_structs.ok());
  EXPECT_EQ(not_structs.error(), "argument 1 should be an array of structs, found 'as'");
}

TEST(DbusMessageTest, MalformedNamesAndStringsAreErrorsNotAborts) {
  struct Case {
    const char* what;
    std::function<Result<Message>()> build;
    const char* error;
  };
  const Case cases[] = {
      {"destination", [] { return Message::method_call("no dots", "/o", "a.b", "M"); },
       "not a valid D-Bus bus name: \"no dots\""},
      {"path", [] { return Message::method_call("a.b", "relative", "a.b", "M"); },
       "not a valid D-Bus object path: \"relative\""},
      {"interface", [] { return Message::method_call("a.b", "/o", "nodot", "M"); },
       "not a valid D-Bus interface: \"nodot\""},
      {"member", [] { return Message::method_call("a.b", "/o", "a.b", "Has.Dot"); },
       "not a valid D-Bus member: \"Has.Dot\""},
      {"NUL in a string",
       [] { return Message::method_call("a.b", "/o", "a.b", "M", {std::string("a\0b", 3)}); },
       "a D-Bus string cannot hold a NUL byte"},
      {"invalid UTF-8",
       [] { return Message::method_call("a.b", "/o", "a.b", "M", {std::string("\xff")}); },
       "a D-Bus string must be UTF-8"},
      {"object path argument",
       [] { return Message::method_call("a.b", "/o", "a.b", "M", {ObjectPath{"/trailing/"}}); },
       "not a valid D-Bus object path: \"/trailing/\""},
      {"key in a dictionary",
       [] {
         return Message::method_call("a.b", "/o", "a.b", "M", {Dict{{std::string("\xc3"), true}}});
       },
       "a D-Bus string must be UTF-8"},
      {"signal path", [] { return Message::signal("//", "a.b", "S"); },
       "not a valid D-Bus object path: \"//\""},
  };
  for (const auto& c : cases) {
    auto message = c.build();
    ASSERT_FALSE(message.ok()) << c.what;
    EXPECT_EQ(message.error(), c.error) << c.what;
  }
}

TEST(DbusMessageTest, ADescriptorTravelsAsADuplicate) {
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  UniqueFd read_end(pipe_fds[0]);
  UniqueFd write_end(pipe_fds[1]);
  Message message = call_message({Fd{write_end.get()}});
  write_end.reset();  // the message holds its own

  auto received = message.arguments().fd();
  ASSERT_TRUE(received.ok()) << received.error();
  ASSERT_EQ(write(received->get(), "ok", 2), 2);
  received->reset();
  Message gone(std::move(message));
  { Message last = std::move(gone); }
  char buffer[4] = {};
  EXPECT_EQ(read(read_end.get(), buffer, sizeof buffer), 2);
  EXPECT_EQ(read(read_end.get(), buffer, sizeof buffer), 0) << "every duplicate is closed";
}

TEST(DbusMessageTest, MatchRulesQuoteTheirValues) {
  EXPECT_EQ((MatchRule{}.text()), "type='signal'");
  EXPECT_EQ(
      (MatchRule{.sender = "org.example", .path = "/p", .interface = "a.b", .member = "M"}.text()),
      "type='signal',sender='org.example',path='/p',interface='a.b',member='M'");
  EXPECT_EQ((MatchRule{.path = "it's"}.text()), "type='signal',path='it'\\''s'");
}

TEST(DbusMessageTest, PortalRequestPathFollowsTheSendersName) {
  EXPECT_EQ(portal_request_path(":1.42", "inkpress_7"),
            "/org/freedesktop/portal/desktop/request/1_42/inkpress_7");
}

TEST(DbusSessionAddressTest, NeverFallsBackToAutolaunch) {
  char dir_template[] = "/tmp/dbus-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  {
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/elsewhere");
    EXPECT_EQ(*session_bus_address(), "unix:path=/run/elsewhere");
  }
  ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", nullptr);
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    auto none = session_bus_address();
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(),
              "no session bus: DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR are not set");
  }
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir.c_str());
  auto no_socket = session_bus_address();
  ASSERT_FALSE(no_socket.ok());
  EXPECT_EQ(no_socket.error(),
            "no session bus: DBUS_SESSION_BUS_ADDRESS is not set and " + dir + "/bus is no socket");
  auto connection = Connection::open_session(deadline_in(2s));
  EXPECT_FALSE(connection.ok());
  rmdir(dir.c_str());
}

TEST_F(PrivateBus, CallsAnswerValuesErrorsAndTimeOutAtTheirDeadline) {
  auto client = connect();
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->unique_name().starts_with(':'));
  EXPECT_TRUE(client->can_pass_fds());
  Service service(connect(), "org.example.Test", [](Connection&, const Message& call) {
    if (call.member() == "Echo") return just(call.method_return({*call.arguments().string()}));
    if (call.member() == "Refuse") return just(call.error_reply("org.example.Error.No", "nope"));
    return std::vector<Message>();  // Silent: never answers
  });

  auto echo = Message::method_call("org.example.Test", "/", "org.example.Test", "Echo",
                                   {std::string("hello")});
  auto echoed = client->call(*echo, deadline_in(5s));
  ASSERT_TRUE(echoed.ok()) << echoed.error();
  EXPECT_EQ(*echoed->arguments().string(), "hello");

  auto refuse = Message::method_call("org.example.Test", "/", "org.example.Test", "Refuse");
  auto refused = client->call(*refuse, deadline_in(5s));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "org.example.Error.No: nope");

  auto silent = Message::method_call("org.example.Test", "/", "org.example.Test", "Silent");
  const auto started = std::chrono::steady_clock::now();
  auto timed_out = client->call(*silent, deadline_in(300ms));
  ASSERT_FALSE(timed_out.ok());
  EXPECT_TRUE(timed_out.error().starts_with("org.freedesktop.DBus.Error.NoReply"))
      << timed_out.error();
  EXPECT_GE(std::chrono::steady_clock::now() - started, 290ms);

  EXPECT_EQ(*client->name_has_owner("org.example.Test", deadline_in(5s)), true);
  EXPECT_EQ(*client->name_has_owner("org.example.Absent", deadline_in(5s)), false);
  auto no_service = Message::method_call("org.example.Absent", "/", "org.example.Test", "Echo");
  no_service->set_no_auto_start();
  auto unknown = client->call(*no_service, deadline_in(5s));
  ASSERT_FALSE(unknown.ok());
  EXPECT_TRUE(unknown.error().starts_with("org.freedesktop.DBus.Error.NameHasNoOwner"))
      << unknown.error();
}

TEST_F(PrivateBus, SignalsWaitedForLeaveOthersQueuedInOrder) {
  auto client = connect();
  auto emitter = connect();
  ASSERT_TRUE(client && emitter);
  ASSERT_FALSE(client->add_match({.interface = "org.example.Signals"}, deadline_in(5s)));
  for (const char* member : {"First", "Wanted", "Second"}) {
    auto signal = Message::signal("/org/example/Session", "org.example.Signals", member,
                                  {std::string(member)});
    ASSERT_FALSE(emitter->send(std::move(signal).value()));
  }
  auto wanted = client->wait_for_signal("/org/example/Session", "org.example.Signals", "Wanted",
                                        deadline_in(5s));
  ASSERT_TRUE(wanted.ok() && wanted->has_value());
  EXPECT_EQ(*(*wanted)->arguments().string(), "Wanted");

  std::vector<std::string> rest;
  for (;;) {
    auto next = client->next_message(deadline_in(200ms));
    ASSERT_TRUE(next.ok());
    if (!next->has_value()) break;
    if ((*next)->interface() == "org.example.Signals") rest.emplace_back((*next)->member());
  }
  EXPECT_EQ(rest, (std::vector<std::string>{"First", "Second"}));

  auto none =
      client->wait_for_signal("/other", "org.example.Signals", "Wanted", deadline_in(100ms));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
}

TEST_F(PrivateBus, DescriptorsCrossTheBus) {
  auto client = connect();
  ASSERT_TRUE(client);
  // Like a clipboard read: the service answers a descriptor it writes the bytes into.
  Service service(connect(), "org.example.Test", [](Connection&, const Message& call) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return std::vector<Message>();
    UniqueFd read_end(pipe_fds[0]);
    UniqueFd write_end(pipe_fds[1]);
    const std::string text = *call.arguments().string();
    EXPECT_EQ(write(write_end.get(), text.data(), text.size()), ssize_t(text.size()));
    return just(call.method_return({Fd{read_end.get()}}));
  });
  auto read = Message::method_call("org.example.Test", "/", "org.example.Test", "Read",
                                   {std::string("clipboard bytes")});
  auto reply = client->call(*read, deadline_in(5s));
  ASSERT_TRUE(reply.ok()) << reply.error();
  auto fd = reply->arguments().fd();
  ASSERT_TRUE(fd.ok()) << fd.error();
  char buffer[64] = {};
  std::string got;
  for (ssize_t n; (n = ::read(fd->get(), buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  EXPECT_EQ(got, "clipboard bytes");
}

TEST_F(PrivateBus, PortalRequestsAnswerThroughTheirResponse) {
  auto client = connect();
  auto forger = connect();
  ASSERT_TRUE(client && forger);
  // A portal that sends the Response before its own reply, as a fast portal may.
  Service portal(connect(), "org.example.Portal", [](Connection&, const Message& call) {
    auto in = call.arguments();
    auto options = *in.dict();
    const std::string token = *find<std::string>(options, "handle_token");
    const std::string path = portal_request_path(call.sender(), token);
    std::vector<Message> out;
    const std::uint32_t code = token == "refused" ? 2 : token == "cancelled" ? 1 : 0;
    if (token != "silent") {
      out.push_back(Message::signal(path, "org.freedesktop.portal.Request", "Response",
                                    {code, Dict{{"session_handle", std::string("/s/1")}}})
                        .value());
    }
    out.push_back(call.method_return({ObjectPath{path}}).value());
    return out;
  });
  struct Case {
    const char* token;
    const char* error;
  };
  for (const Case& c :
       {Case{"ok", nullptr},
        Case{"cancelled", "org.example.Portal.CreateSession was cancelled by the user"},
        Case{"refused", "org.example.Portal.CreateSession was refused (response 2)"},
        Case{"silent", "org.example.Portal.CreateSession: the portal did not answer in time"}}) {
    auto call =
        Message::method_call("org.example.Portal", "/org/example", "org.example.Portal",
                             "CreateSession", {Dict{{"handle_token", std::string(c.token)}}});
    // Another client's Response to the same request, sent straight to us first: not the
    // portal's answer, whatever it says.
    auto forged = Message::signal(portal_request_path(client->unique_name(), c.token),
                                  "org.freedesktop.portal.Request", "Response",
                                  {std::uint32_t{0}, Dict{{"session_handle", std::string("/x")}}});
    dbus_message_set_destination(forged->get(), client->unique_name().c_str());
    ASSERT_FALSE(forger->send(std::move(forged).value()));
    auto results = portal_request(*client, *call, c.token,
                                  deadline_in(std::string(c.token) == "silent" ? 300ms : 5s));
    if (c.error == nullptr) {
      ASSERT_TRUE(results.ok()) << results.error();
      EXPECT_EQ(*find<std::string>(*results, "session_handle"), "/s/1");
    } else {
      ASSERT_FALSE(results.ok()) << c.token;
      EXPECT_EQ(results.error(), c.error);
    }
  }
}

TEST_F(PrivateBus, ALostBusIsAnErrorNotAWaitUntilTheDeadline) {
  auto client = connect();
  ASSERT_TRUE(client);
  stop_bus();
  const auto deadline = deadline_in(30s);
  auto next = client->next_message(deadline);
  while (next.ok() && next->has_value()) next = client->next_message(deadline);  // NameAcquired
  ASSERT_FALSE(next.ok());
  EXPECT_EQ(next.error(), "the D-Bus connection was lost");
  EXPECT_FALSE(client->connected());
}

}  // namespace
}  // namespace common::dbus
