#include "common/wayland/data_control.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-protocols/ext-data-control-v1-client.h>
#include <wayland-protocols/wlr-data-control-unstable-v1-client.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>

#include "common/clipboard/pipe_transfer.h"

namespace common::wayland {

struct DataControlProtocol {
  const wl_interface* manager;
  const wl_interface* device;
  const wl_interface* source;
  const wl_interface* offer;
};

namespace {

constexpr DataControlProtocol kExtProtocol = {
    &ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
    &ext_data_control_source_v1_interface, &ext_data_control_offer_v1_interface};
constexpr DataControlProtocol kWlrProtocol = {
    &zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
    &zwlr_data_control_source_v1_interface, &zwlr_data_control_offer_v1_interface};

// Message numbers. One implementation sends them on objects of either protocol, so each must
// be the same in both; the build fails when the protocol files drift apart.
enum : std::uint32_t {
  kManagerCreateSource = EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE,
  kManagerGetDevice = EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE,
  kManagerDestroy = EXT_DATA_CONTROL_MANAGER_V1_DESTROY,
  kDeviceSetSelection = EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION,
  kDeviceDestroy = EXT_DATA_CONTROL_DEVICE_V1_DESTROY,
  kSourceOffer = EXT_DATA_CONTROL_SOURCE_V1_OFFER,
  kSourceDestroy = EXT_DATA_CONTROL_SOURCE_V1_DESTROY,
  kOfferReceive = EXT_DATA_CONTROL_OFFER_V1_RECEIVE,
  kOfferDestroy = EXT_DATA_CONTROL_OFFER_V1_DESTROY,
};
static_assert(kManagerCreateSource == ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(kManagerGetDevice == ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(kManagerDestroy == ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
static_assert(kDeviceSetSelection == ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(kDeviceDestroy == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(kSourceOffer == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(kSourceDestroy == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(kOfferReceive == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(kOfferDestroy == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);

// Listeners taking plain proxies, so that one of each serves both protocols' objects.
struct DeviceListener {
  void (*data_offer)(void* data, wl_proxy* device, wl_proxy* offer);
  void (*selection)(void* data, wl_proxy* device, wl_proxy* offer);
  void (*finished)(void* data, wl_proxy* device);
  void (*primary_selection)(void* data, wl_proxy* device, wl_proxy* offer);
};
struct OfferListener {
  void (*offer)(void* data, wl_proxy* offer, const char* mime_type);
};
struct SourceListener {
  void (*send)(void* data, wl_proxy* source, const char* mime_type, std::int32_t fd);
  void (*cancelled)(void* data, wl_proxy* source);
};

// A listener function's signature with every object pointer made void*: what libwayland
// actually passes does not depend on the pointee's type.
template <class T>
struct Erased {
  using type = T;
};
template <class T>
requires std::is_class_v<T>
struct Erased<T*> {
  using type = void*;
};
template <class Function>
struct ErasedSignature;
template <class R, class... Args>
struct ErasedSignature<R (*)(Args...)> {
  using type = R (*)(typename Erased<Args>::type...);
};
template <class A, class B>
constexpr bool kSameShape =
    std::is_same_v<typename ErasedSignature<A>::type, typename ErasedSignature<B>::type>;

// Our listener must have the generated one's layout slot by slot: libwayland calls the n-th
// function pointer for event n.
#define STATIC_CHECK_SAME_SLOT(ours, generated, member)                              \
  static_assert(offsetof(ours, member) == offsetof(generated, member) &&             \
                    kSameShape<decltype(ours::member), decltype(generated::member)>, \
                #ours "::" #member " does not match " #generated)
#define STATIC_CHECK_SAME_SIZE(ours, ext, wlr)                              \
  static_assert(sizeof(ours) == sizeof(ext) && sizeof(ours) == sizeof(wlr), \
                #ours " does not have as many events as the generated listeners")

STATIC_CHECK_SAME_SIZE(DeviceListener, ext_data_control_device_v1_listener,
                       zwlr_data_control_device_v1_listener);
STATIC_CHECK_SAME_SLOT(DeviceListener, ext_data_control_device_v1_listener, data_offer);
STATIC_CHECK_SAME_SLOT(DeviceListener, ext_data_control_device_v1_listener, selection);
STATIC_CHECK_SAME_SLOT(DeviceListener, ext_data_control_device_v1_listener, finished);
STATIC_CHECK_SAME_SLOT(DeviceListener, ext_data_control_device_v1_listener, primary_selection);
STATIC_CHECK_SAME_SLOT(DeviceListener, zwlr_data_control_device_v1_listener, data_offer);
STATIC_CHECK_SAME_SLOT(DeviceListener, zwlr_data_control_device_v1_listener, selection);
STATIC_CHECK_SAME_SLOT(DeviceListener, zwlr_data_control_device_v1_listener, finished);
STATIC_CHECK_SAME_SLOT(DeviceListener, zwlr_data_control_device_v1_listener, primary_selection);

STATIC_CHECK_SAME_SIZE(OfferListener, ext_data_control_offer_v1_listener,
                       zwlr_data_control_offer_v1_listener);
STATIC_CHECK_SAME_SLOT(OfferListener, ext_data_control_offer_v1_listener, offer);
STATIC_CHECK_SAME_SLOT(OfferListener, zwlr_data_control_offer_v1_listener, offer);

STATIC_CHECK_SAME_SIZE(SourceListener, ext_data_control_source_v1_listener,
                       zwlr_data_control_source_v1_listener);
STATIC_CHECK_SAME_SLOT(SourceListener, ext_data_control_source_v1_listener, send);
STATIC_CHECK_SAME_SLOT(SourceListener, ext_data_control_source_v1_listener, cancelled);
STATIC_CHECK_SAME_SLOT(SourceListener, zwlr_data_control_source_v1_listener, send);
STATIC_CHECK_SAME_SLOT(SourceListener, zwlr_data_control_source_v1_listener, cancelled);

#undef STATIC_CHECK_SAME_SIZE
#undef STATIC_CHECK_SAME_SLOT

template <class Listener>
void add_listener(wl_proxy* proxy, const Listener& listener, void* data) {
  wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)),
                        data);
}

std::uint32_t version_of(wl_proxy* proxy) {
  return wl_proxy_get_version(proxy);
}

void destroy_object(wl_proxy* proxy, std::uint32_t opcode) {
  wl_proxy_marshal_flags(proxy, opcode, nullptr, version_of(proxy), WL_MARSHAL_FLAG_DESTROY);
}

wl_proxy* bind_manager(Connection& connection, const DataControlProtocol& protocol) {
  return static_cast<wl_proxy*>(connection.bind(protocol.manager, 2));
}

wl_proxy* get_device(wl_proxy* manager, const DataControlProtocol& protocol, wl_seat* seat) {
  return wl_proxy_marshal_flags(manager, kManagerGetDevice, protocol.device, version_of(manager), 0,
                                nullptr, seat);
}

// A connection whose compositor has a data-control protocol (find_data_control names it) and
// a seat.
Result<std::unique_ptr<Connection>> open_with_data_control() {
  auto connection = Connection::open();
  if (!connection) return connection;
  if (find_data_control(**connection) == nullptr) return fail(std::string(kNoDataControlError));
  if ((*connection)->seat() == nullptr) {
    return fail("the Wayland compositor has no seat, so it has no clipboard");
  }
  return connection;
}

}  // namespace

const DataControlProtocol* find_data_control(const Connection& connection) {
  if (connection.has_global(kExtDataControlManager)) return &kExtProtocol;
  if (connection.has_global(kWlrDataControlManager)) return &kWlrProtocol;
  return nullptr;
}

// --- Reading -----------------------------------------------------------------------------------

// Numbers selections across every reader of the process, so that a reader opened afresh never
// takes a new selection for one an earlier reader saw.
std::atomic<std::uint64_t> selection_count{0};

struct SelectionReader::State {
  std::map<wl_proxy*, std::vector<std::string>> offers;
  wl_proxy* selection = nullptr;
  std::uint64_t serial = 0;
  bool finished = false;

  void forget(wl_proxy* offer) {
    if (offer == nullptr) return;
    offers.erase(offer);
    destroy_object(offer, kOfferDestroy);
  }

  static constexpr OfferListener kOfferListener = {
      [](void* data, wl_proxy* offer, const char* mime_type) {
        static_cast<State*>(data)->offers[offer].emplace_back(mime_type);
      }};
  static constexpr DeviceListener kDeviceListener = {
      [](void* data, wl_proxy*, wl_proxy* offer) {
        auto* state = static_cast<State*>(data);
        state->offers[offer];
        add_listener(offer, kOfferListener, state);
      },
      [](void* data, wl_proxy*, wl_proxy* offer) {
        auto* state = static_cast<State*>(data);
        if (state->selection != offer) state->forget(state->selection);
        state->selection = offer;
        state->serial = ++selection_count;
      },
      [](void* data, wl_proxy*) { static_cast<State*>(data)->finished = true; },
      [](void* data, wl_proxy*, wl_proxy* offer) { static_cast<State*>(data)->forget(offer); },
  };
};

Result<std::unique_ptr<SelectionReader>> SelectionReader::open() {
  auto connection = open_with_data_control();
  if (!connection) return fail(connection.error());
  std::unique_ptr<SelectionReader> reader(new SelectionReader);
  reader->connection_ = std::move(*connection);
  reader->protocol_ = find_data_control(*reader->connection_);
  reader->state_ = std::make_unique<State>();
  reader->manager_ = bind_manager(*reader->connection_, *reader->protocol_);
  reader->device_ = get_device(reader->manager_, *reader->protocol_, reader->connection_->seat());
  add_listener(reader->device_, State::kDeviceListener, reader->state_.get());
  // The compositor announces the current selection right after the device is made.
  if (auto error = reader->refresh(deadline_in(std::chrono::seconds(2)))) return fail(*error);
  return reader;
}

SelectionReader::~SelectionReader() {
  if (state_) {
    for (auto& [offer, types] : state_->offers) destroy_object(offer, kOfferDestroy);
  }
  if (device_ != nullptr) destroy_object(device_, kDeviceDestroy);
  if (manager_ != nullptr) destroy_object(manager_, kManagerDestroy);
  if (connection_) connection_->flush();
}

MaybeError SelectionReader::refresh(Deadline deadline) {
  if (!connection_->roundtrip(deadline)) {
    return "the Wayland compositor did not answer: " + connection_->failure();
  }
  if (state_->finished) return "the Wayland compositor withdrew clipboard access";
  return std::nullopt;
}

Result<std::vector<std::string>> SelectionReader::types(Deadline deadline) {
  if (auto error = refresh(deadline)) return fail(*error);
  if (state_->selection == nullptr) return std::vector<std::string>{};
  return state_->offers[state_->selection];
}

Result<std::uint64_t> SelectionReader::selection_serial(Deadline deadline) {
  if (auto error = refresh(deadline)) return fail(*error);
  return state_->serial;
}

namespace {

// A bigger pipe means fewer wake-ups for a large transfer; the default stays when refused.
constexpr int kPipeBytes = 1 << 20;

}  // namespace

clipboard::Fetched SelectionReader::read(std::string_view mime_type,
                                         const clipboard::ReadLimits& limits) {
  using clipboard::Outcome;
  auto offered = types(deadline_in(limits.stall_timeout));
  if (!offered) return {Outcome::Failed, {}, {}, offered.error(), false, 0};
  const std::string type(mime_type);
  if (std::find(offered->begin(), offered->end(), type) == offered->end()) {
    return {Outcome::Absent, {}, {}, "the clipboard does not offer " + type, false, 0};
  }
  // Only our end is non-blocking: the owner gets a blocking one, as every reader's, since some
  // owners write all their bytes in one call (Qt does) and would lose what did not fit.
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return {Outcome::Failed,
            {},
            {},
            std::string("cannot make a pipe for the clipboard: ") + std::strerror(errno),
            false,
            0};
  }
  const UniqueFd read_end(pipe_fds[0]);
  UniqueFd write_end(pipe_fds[1]);
  fcntl(read_end.get(), F_SETFL, fcntl(read_end.get(), F_GETFL) | O_NONBLOCK);
  fcntl(read_end.get(), F_SETPIPE_SZ, kPipeBytes);
  // The request carries a duplicate of the write end; ours must close so the end of the
  // owner's writing shows as end of file.
  wl_proxy_marshal_flags(state_->selection, kOfferReceive, nullptr, version_of(state_->selection),
                         0, type.c_str(), write_end.get());
  write_end.reset();
  if (!connection_->flush()) {
    return {Outcome::Failed, {}, {}, "the Wayland connection broke: " + connection_->failure(),
            false,           0};
  }
  return clipboard::read_transfer(read_end.get(), type, limits);
}

// --- Serving -----------------------------------------------------------------------------------

struct SelectionServer::Shared {
  Offer offer;
  std::mutex mutex;
  std::condition_variable changed;
  bool owns = true;
  bool ended = false;  // the connection broke or the server stopped
  int transfers = 0;
  wl_proxy* source = nullptr;

  void finish_transfer() {
    std::lock_guard lock(mutex);
    --transfers;
    changed.notify_all();
  }
};

namespace {

// Writes one transfer without blocking the serving thread.
void write_transfer(std::shared_ptr<SelectionServer::Shared> shared, std::string mime_type,
                    UniqueFd destination) {
  auto bytes = shared->offer.bytes_for ? shared->offer.bytes_for(mime_type) : nullptr;
  clipboard::write_transfer(destination.get(), bytes);
  // The reader sees the end of the content only once the descriptor is closed.
  destination.reset();
  shared->finish_transfer();
}

// Listener data is the server's std::shared_ptr<Shared>, so transfers can keep it alive.
using SharedHandle = std::shared_ptr<SelectionServer::Shared>;

constexpr SourceListener kSourceListener = {
    [](void* data, wl_proxy*, const char* mime_type, std::int32_t fd) {
      UniqueFd destination(fd);
      SharedHandle shared = *static_cast<SharedHandle*>(data);
      {
        std::lock_guard lock(shared->mutex);
        ++shared->transfers;
      }
      std::thread(write_transfer, shared, std::string(mime_type), std::move(destination)).detach();
    },
    [](void* data, wl_proxy* source) {
      SharedHandle& shared = *static_cast<SharedHandle*>(data);
      destroy_object(source, kSourceDestroy);
      std::lock_guard lock(shared->mutex);
      shared->source = nullptr;
      shared->owns = false;
      shared->changed.notify_all();
    },
};

// The serving connection's device also hears of every new selection; it needs none of them.
constexpr DeviceListener kServerDeviceListener = {
    [](void*, wl_proxy*, wl_proxy* offer) { destroy_object(offer, kOfferDestroy); },
    [](void*, wl_proxy*, wl_proxy*) {},
    [](void*, wl_proxy*) {},
    [](void*, wl_proxy*, wl_proxy*) {},
};

}  // namespace

Result<std::unique_ptr<SelectionServer>> SelectionServer::start(Offer offer) {
  auto opened = open_with_data_control();
  if (!opened) return fail(opened.error());
  std::unique_ptr<SelectionServer> server(new SelectionServer);
  server->connection_ = std::move(*opened);
  Connection& connection = *server->connection_;
  const DataControlProtocol* protocol = find_data_control(connection);
  server->shared_ = std::make_shared<Shared>();
  server->shared_->offer = std::move(offer);
  wl_proxy* manager = bind_manager(connection, *protocol);
  wl_proxy* device = get_device(manager, *protocol, connection.seat());
  add_listener(device, kServerDeviceListener, nullptr);
  wl_proxy* source = wl_proxy_marshal_flags(manager, kManagerCreateSource, protocol->source,
                                            version_of(manager), 0, nullptr);
  server->shared_->source = source;
  add_listener(source, kSourceListener, &server->shared_);
  for (const std::string& mime_type : server->shared_->offer.mime_types) {
    wl_proxy_marshal_flags(source, kSourceOffer, nullptr, version_of(source), 0, mime_type.c_str());
  }
  wl_proxy_marshal_flags(device, kDeviceSetSelection, nullptr, version_of(device), 0, source);
  if (!connection.roundtrip(deadline_in(std::chrono::seconds(2)))) {
    return fail("the Wayland compositor did not take the clipboard content: " +
                connection.failure());
  }
  server->wake_fd_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!server->wake_fd_) {
    return fail(std::string("cannot start serving the clipboard: ") + std::strerror(errno));
  }
  server->thread_ = std::thread([raw = server.get()] { raw->serve(); });
  return server;
}

SelectionServer::~SelectionServer() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    if (write(wake_fd_.get(), &one, sizeof one) < 0) {
      // An eventfd write fails only on overflow, which cannot happen with one wake-up.
    }
    thread_.join();
  }
  wake_fd_.reset();
  if (shared_) {
    std::lock_guard lock(shared_->mutex);
    shared_->ended = true;
    shared_->changed.notify_all();
  }
  // Disconnecting withdraws our source; the compositor empties the selection if it was ours.
  connection_.reset();
}

void SelectionServer::serve() {
  wl_display* display = connection_->display();
  for (;;) {
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) break;
    }
    connection_->flush();
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}};
    const int polled = poll(fds, 2, -1);
    bool broken = false;
    if (polled > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      broken = wl_display_read_events(display) < 0;
    } else {
      wl_display_cancel_read(display);
    }
    if (!broken) broken = wl_display_dispatch_pending(display) < 0;
    if (broken) {
      std::lock_guard lock(shared_->mutex);
      shared_->ended = true;
      shared_->changed.notify_all();
      return;
    }
    if (polled > 0 && (fds[1].revents & POLLIN) != 0) return;
  }
}

bool SelectionServer::owns() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->owns && !shared_->ended;
}

void SelectionServer::wait_until_replaced() {
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(
      lock, [this] { return (!shared_->owns || shared_->ended) && shared_->transfers == 0; });
}

}  // namespace common::wayland
