#include "common/gnome/remote_desktop.h"

#include <utility>

namespace common::gnome {
namespace {

constexpr const char* kManagerPath = "/org/gnome/Mutter/RemoteDesktop";
constexpr const char* kManagerInterface = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kSessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr std::string_view kFileNotFound = "org.freedesktop.DBus.Error.FileNotFound";
constexpr std::string_view kNameHasNoOwner = "org.freedesktop.DBus.Error.NameHasNoOwner";

std::string failed(std::string_view method, const std::string& error) {
  return "GNOME remote desktop: " + std::string(method) + " failed: " + error;
}

Result<dbus::Message> session_call(dbus::Connection& connection, const std::string& path,
                                   std::string_view method,
                                   const std::vector<dbus::Argument>& arguments,
                                   Deadline deadline) {
  auto message =
      dbus::Message::method_call(kRemoteDesktopService, path, kSessionInterface, method, arguments);
  if (!message) return fail(failed(method, message.error()));
  message->set_no_auto_start();
  auto reply = connection.call(*message, deadline);
  if (!reply) return fail(failed(method, reply.error()));
  return reply;
}

std::optional<SessionEvent> parse_event(const dbus::Message& signal) {
  auto arguments = signal.arguments();
  if (signal.member() == "SelectionOwnerChanged") {
    auto options = arguments.dict();
    if (!options) return std::nullopt;
    SelectionOwnerChanged changed;
    if (const auto* types = dbus::find<std::vector<std::string>>(*options, "mime-types")) {
      changed.mime_types = *types;
    }
    if (const bool* owner = dbus::find<bool>(*options, "session-is-owner")) {
      changed.session_is_owner = *owner;
    }
    return changed;
  }
  if (signal.member() == "SelectionTransfer") {
    auto mime_type = arguments.string();
    auto serial = arguments.uint32();
    if (!mime_type || !serial) return std::nullopt;
    return SelectionTransfer{std::move(*mime_type), *serial};
  }
  if (signal.member() == "Closed") return SessionClosed{};
  return std::nullopt;
}

}  // namespace

RemoteDesktopSession::RemoteDesktopSession(std::unique_ptr<dbus::Connection> connection,
                                           std::string path, std::string mutter)
    : connection_(std::move(connection)), path_(std::move(path)), mutter_(std::move(mutter)) {}

RemoteDesktopSession::~RemoteDesktopSession() {
  if (!alive()) return;
  // Mutter would notice the closed connection too; Stop ends the session without delay. Not
  // waited for: nothing here may hold up an exit.
  auto stop = dbus::Message::method_call(kRemoteDesktopService, path_, kSessionInterface, "Stop");
  if (stop) connection_->send(std::move(stop).value());
}

Result<std::unique_ptr<RemoteDesktopSession>> RemoteDesktopSession::open(
    Use use, const std::vector<std::string>& offered, Deadline deadline) {
  auto connection = dbus::Connection::open_session(deadline);
  if (!connection) return fail(std::string(kNoRemoteDesktopError) + ": " + connection.error());
  if (!(*connection)->can_pass_fds()) {
    return fail("GNOME remote desktop: the session bus does not pass file descriptors");
  }

  auto create = dbus::Message::method_call(kRemoteDesktopService, kManagerPath, kManagerInterface,
                                           "CreateSession");
  if (!create) return fail(failed("CreateSession", create.error()));
  create->set_no_auto_start();
  auto created = (*connection)->call(*create, deadline);
  if (!created) {
    // Asked without starting anything: a missing service answers at once.
    if (created.error().starts_with(kNameHasNoOwner)) {
      return fail(std::string(kNoRemoteDesktopError));
    }
    return fail(failed("CreateSession", created.error()));
  }
  auto path = created->arguments().object_path();
  if (!path) return fail(failed("CreateSession", path.error()));

  std::unique_ptr<RemoteDesktopSession> session(new RemoteDesktopSession(
      std::move(connection).value(), path->value, std::string(created->sender())));
  if (use == Use::Unstarted) return session;
  if (use == Use::Keyboard) {
    auto started = session->call("Start", {}, deadline);
    if (!started) return fail(started.error());
    return session;
  }
  // Subscribed first: the current owner is announced as soon as the clipboard is enabled.
  dbus::MatchRule rule{
      .sender = session->mutter_, .path = session->path_, .interface = kSessionInterface};
  if (auto error = session->connection_->add_match(rule, deadline)) {
    return fail(failed("AddMatch", *error));
  }
  dbus::Dict options;
  if (!offered.empty()) options.emplace("mime-types", offered);
  auto enabled = session->call("EnableClipboard", {options}, deadline);
  if (!enabled) return fail(enabled.error());
  return session;
}

Result<dbus::Message> RemoteDesktopSession::call(std::string_view method,
                                                 const std::vector<dbus::Argument>& arguments,
                                                 Deadline deadline) {
  return session_call(*connection_, path_, method, arguments, deadline);
}

MaybeError RemoteDesktopSession::notify_keycode(std::uint32_t evdev_code, bool pressed) {
  auto reply = call("NotifyKeyboardKeycode", {evdev_code, pressed});
  if (!reply) return reply.error();
  return std::nullopt;
}

Result<UniqueFd> RemoteDesktopSession::selection_write(std::uint32_t serial) {
  auto reply = call("SelectionWrite", {serial});
  if (!reply) return fail(reply.error());
  auto fd = reply->arguments().fd();
  if (!fd) return fail(failed("SelectionWrite", fd.error()));
  return fd;
}

MaybeError RemoteDesktopSession::selection_write_done(std::uint32_t serial, bool success) {
  auto reply = call("SelectionWriteDone", {serial, success});
  if (!reply) return reply.error();
  return std::nullopt;
}

Result<UniqueFd> RemoteDesktopSession::selection_read(std::string_view mime_type) {
  auto message = dbus::Message::method_call(kRemoteDesktopService, path_, kSessionInterface,
                                            "SelectionRead", {std::string(mime_type)});
  if (!message) return fail(failed("SelectionRead", message.error()));
  auto reply = connection_->call(*message, deadline_in(kCallTimeout));
  if (!reply) {
    if (reply.error().starts_with(kFileNotFound)) return fail(std::string(kNoSelectionOwner));
    return fail(failed("SelectionRead", reply.error()));
  }
  auto fd = reply->arguments().fd();
  if (!fd) return fail(failed("SelectionRead", fd.error()));
  return fd;
}

MaybeError RemoteDesktopSession::sync(Deadline deadline) {
  auto reply = connection_->get_property(kRemoteDesktopService, path_, kSessionInterface,
                                         "SessionId", deadline);
  if (!reply) return failed("SessionId", reply.error());
  return std::nullopt;
}

Result<std::optional<SessionEvent>> RemoteDesktopSession::next_event(Deadline deadline) {
  for (;;) {
    auto message = connection_->next_message(deadline);
    if (!message) {
      closed_ = true;
      return fail("GNOME remote desktop: " + message.error());
    }
    if (!message->has_value()) return std::optional<SessionEvent>();
    const dbus::Message& signal = **message;
    if (signal.type() != dbus::MessageType::Signal || signal.sender() != mutter_ ||
        signal.interface() != kSessionInterface || signal.path() != path_) {
      continue;
    }
    auto event = parse_event(signal);
    if (!event) continue;
    if (std::holds_alternative<SessionClosed>(*event)) closed_ = true;
    return event;
  }
}

bool RemoteDesktopSession::alive() const {
  return !closed_ && connection_->connected();
}

}  // namespace common::gnome
