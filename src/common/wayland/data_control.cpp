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

// What one source of ours shares between its SelectionServer, the serving thread and the threads
// that write its transfers. `source` and `handle` are the serving thread's alone.
struct SelectionServer::Shared {
  Offer offer;
  std::mutex mutex;
  std::condition_variable changed;
  bool taken = false;  // the compositor made the source the selection
  bool owns = true;
  bool ended = false;  // the connection broke or the server stopped
  std::string failure;
  int transfers = 0;
  wl_proxy* source = nullptr;
  std::shared_ptr<Shared>* handle = nullptr;  // the source's listener data

  void finish_transfer() {
    std::lock_guard lock(mutex);
    --transfers;
    changed.notify_all();
  }

  void end(std::string why) {
    std::lock_guard lock(mutex);
    ended = true;
    if (failure.empty()) failure = std::move(why);
    changed.notify_all();
  }
};

namespace {

// Listener data is a std::shared_ptr<Shared> of its own, so transfers can keep it alive.
using SharedHandle = std::shared_ptr<SelectionServer::Shared>;

// Writes one transfer without blocking the serving thread.
void write_transfer(SharedHandle shared, std::string mime_type, UniqueFd destination) {
  auto bytes = shared->offer.bytes_for ? shared->offer.bytes_for(mime_type) : nullptr;
  clipboard::write_transfer(destination.get(), bytes);
  // The reader sees the end of the content only once the descriptor is closed.
  destination.reset();
  shared->finish_transfer();
}

// Destroys the source (withdrawing it, if it is still the selection) and its listener data.
void withdraw(SelectionServer::Shared& shared) {
  if (shared.source == nullptr) return;
  destroy_object(shared.source, kSourceDestroy);
  delete shared.handle;
  shared.source = nullptr;
  shared.handle = nullptr;
}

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
    [](void* data, wl_proxy*) {
      SharedHandle shared = *static_cast<SharedHandle*>(data);
      withdraw(*shared);
      std::lock_guard lock(shared->mutex);
      shared->owns = false;
      shared->changed.notify_all();
    },
};

constexpr wl_callback_listener kTakenListener = {
    [](void* data, wl_callback* callback, std::uint32_t) {
      auto* shared = static_cast<SharedHandle*>(data);
      {
        std::lock_guard lock((*shared)->mutex);
        (*shared)->taken = true;
        (*shared)->changed.notify_all();
      }
      delete shared;
      wl_callback_destroy(callback);
    }};

// The serving connection's device also hears of every new selection; it needs none of them.
constexpr DeviceListener kServerDeviceListener = {
    [](void*, wl_proxy*, wl_proxy* offer) { destroy_object(offer, kOfferDestroy); },
    [](void*, wl_proxy*, wl_proxy*) {},
    [](void*, wl_proxy*) {},
    [](void*, wl_proxy*, wl_proxy*) {},
};

}  // namespace

// The connection every source of the process is served on, with the one thread that dispatches
// its events and makes and withdraws the sources. A compositor may vet every new connection at
// length (KWin reads the whole executable of a program it grants an interface to), too long to
// repeat for every content set; one per process is made, and again only after it broke.
class ServingConnection {
 public:
  static Result<std::shared_ptr<ServingConnection>> get() {
    // Never destroyed: a serving thread still running while the process exits never sees it torn
    // down.
    static auto* mutex = new std::mutex;
    static auto* current = new std::shared_ptr<ServingConnection>;
    std::lock_guard lock(*mutex);
    if (*current && !(*current)->ended()) return *current;
    auto opened = open_with_data_control();
    if (!opened) return fail(opened.error());
    std::shared_ptr<ServingConnection> serving(new ServingConnection(std::move(*opened)));
    serving->wake_fd_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!serving->wake_fd_) {
      return fail(std::string("cannot start serving the clipboard: ") + std::strerror(errno));
    }
    serving->thread_ = std::thread([raw = serving.get()] { raw->serve(); });
    *current = serving;
    return serving;
  }

  ~ServingConnection() {
    post({});
    if (thread_.joinable()) thread_.join();
    // The thread has ended: what it left is ours now.
    for (const auto& weak : sources_) {
      if (auto shared = weak.lock()) withdraw(*shared);
    }
    destroy_object(device_, kDeviceDestroy);
    destroy_object(manager_, kManagerDestroy);
    connection_->flush();
  }
  ServingConnection(const ServingConnection&) = delete;
  ServingConnection& operator=(const ServingConnection&) = delete;

  // Makes a source for `shared` the selection, on the serving thread; Shared::taken tells when
  // the compositor has.
  bool offer(const SharedHandle& shared) {
    return post([this, shared] { make_source(shared); });
  }
  bool withdraw_later(const SharedHandle& shared) {
    return post([shared] { withdraw(*shared); });
  }

 private:
  explicit ServingConnection(std::unique_ptr<Connection> connection)
      : connection_(std::move(connection)), protocol_(find_data_control(*connection_)) {
    manager_ = bind_manager(*connection_, *protocol_);
    device_ = get_device(manager_, *protocol_, connection_->seat());
    add_listener(device_, kServerDeviceListener, nullptr);
  }

  bool ended() {
    std::lock_guard lock(mutex_);
    return ended_;
  }

  // Runs `job` on the serving thread (an empty one stops it); false when the thread has ended.
  bool post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      if (ended_) return false;
      jobs_.push_back(std::move(job));
    }
    const std::uint64_t one = 1;
    // An eventfd write fails only on overflow, which so few wake-ups cannot reach.
    return write(wake_fd_.get(), &one, sizeof one) == sizeof one;
  }

  void make_source(const SharedHandle& shared) {
    std::erase_if(sources_, [](const std::weak_ptr<SelectionServer::Shared>& weak) {
      return weak.expired();
    });
    sources_.push_back(shared);
    wl_proxy* source = wl_proxy_marshal_flags(manager_, kManagerCreateSource, protocol_->source,
                                              version_of(manager_), 0, nullptr);
    shared->source = source;
    shared->handle = new SharedHandle(shared);
    add_listener(source, kSourceListener, shared->handle);
    for (const std::string& mime_type : shared->offer.mime_types) {
      wl_proxy_marshal_flags(source, kSourceOffer, nullptr, version_of(source), 0,
                             mime_type.c_str());
    }
    wl_proxy_marshal_flags(device_, kDeviceSetSelection, nullptr, version_of(device_), 0, source);
    wl_callback* taken = wl_display_sync(connection_->display());
    wl_callback_add_listener(taken, &kTakenListener, new SharedHandle(shared));
  }

  // Jobs first, then the connection's events, until it breaks or the empty job comes.
  void serve() {
    wl_display* display = connection_->display();
    for (;;) {
      if (!run_jobs()) return;
      if (!dispatch_or_wake(display)) {
        end("the Wayland connection broke: " + connection_->failure());
        return;
      }
    }
  }

  bool run_jobs() {
    std::vector<std::function<void()>> jobs;
    {
      std::lock_guard lock(mutex_);
      jobs.swap(jobs_);
    }
    for (auto& job : jobs) {
      if (!job) {
        end("the clipboard server stopped");
        return false;
      }
      job();
    }
    return true;
  }

  // Waits for events or a job, dispatching what came; false once the connection broke.
  bool dispatch_or_wake(wl_display* display) {
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return false;
    }
    connection_->flush();
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}};
    const int polled = poll(fds, 2, -1);
    if (polled > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      if (wl_display_read_events(display) < 0) return false;
    } else {
      wl_display_cancel_read(display);
    }
    if (polled > 0 && (fds[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      if (read(wake_fd_.get(), &count, sizeof count) < 0) {
        // Nothing to drain: another wake-up was read already.
      }
    }
    return wl_display_dispatch_pending(display) >= 0;
  }

  // Tells every source that its serving is over, and takes no more jobs.
  void end(const std::string& why) {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    for (const auto& weak : sources_) {
      if (auto shared = weak.lock()) shared->end(why);
    }
  }

  std::unique_ptr<Connection> connection_;
  const DataControlProtocol* protocol_;
  wl_proxy* manager_ = nullptr;
  wl_proxy* device_ = nullptr;
  std::vector<std::weak_ptr<SelectionServer::Shared>> sources_;  // serving thread only
  std::mutex mutex_;
  std::vector<std::function<void()>> jobs_;
  bool ended_ = false;
  UniqueFd wake_fd_;
  std::thread thread_;
};

Result<std::unique_ptr<SelectionServer>> SelectionServer::start(Offer offer) {
  auto serving = ServingConnection::get();
  if (!serving) return fail(serving.error());
  std::unique_ptr<SelectionServer> server(new SelectionServer);
  server->serving_ = std::move(*serving);
  server->shared_ = std::make_shared<Shared>();
  server->shared_->offer = std::move(offer);
  const std::string not_taken = "the Wayland compositor did not take the clipboard content: ";
  if (!server->serving_->offer(server->shared_)) return fail(not_taken + "the connection broke");
  std::unique_lock lock(server->shared_->mutex);
  const bool answered = server->shared_->changed.wait_until(
      lock, deadline_in(std::chrono::seconds(2)),
      [&shared = *server->shared_] { return shared.taken || shared.ended; });
  if (!answered) return fail(not_taken + "no answer before the deadline");
  if (!server->shared_->taken) return fail(not_taken + server->shared_->failure);
  return server;
}

SelectionServer::~SelectionServer() {
  if (!shared_) return;
  // Withdrawn on the serving thread; transfers under way keep what they write.
  serving_->withdraw_later(shared_);
  shared_->end("the clipboard server stopped");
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
