#include "quillpick/platform/portable_services.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "quillpick/rtf_to_html.h"

namespace quillpick {
namespace {

class ThreadSemaphore final : public Semaphore {
 public:
  void signal() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
    }
    signalled_.notify_one();
  }

  bool wait_ms(std::int64_t timeout_ms) override {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(std::max<std::int64_t>(0, timeout_ms));
    std::unique_lock<std::mutex> lock(mutex_);
    if (!signalled_.wait_until(lock, deadline, [this] { return count_ > 0; })) return false;
    --count_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable signalled_;
  std::int64_t count_ = 0;
};

}  // namespace

std::shared_ptr<Semaphore> ThreadWorkQueue::make_semaphore() {
  return std::make_shared<ThreadSemaphore>();
}

void ThreadWorkQueue::dispatch_async(std::function<void()> work) {
  std::thread(std::move(work)).detach();
}

std::string decorateLogLine(double epoch_seconds, long pid, std::string_view line) {
  const double whole = std::floor(epoch_seconds);
  const std::time_t seconds = static_cast<std::time_t>(whole);
  int millis = static_cast<int>((epoch_seconds - whole) * 1000.0);
  if (millis > 999) millis = 999;
  if (millis < 0) millis = 0;
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &seconds);  // the C runtime's reentrant form, arguments swapped
#else
  localtime_r(&seconds, &local);
#endif
  char prefix[96];
  const int n =
      std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02d %02d:%02d:%02d.%03d quillpick[%ld] ",
                    local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, local.tm_sec, millis, pid);
  std::string out(prefix, n > 0 ? static_cast<std::size_t>(n) : 0);
  out.append(line);
  return out;
}

std::optional<std::string> PortableRichText::rtf_to_html(const std::vector<std::uint8_t>& rtf) {
  return convertRtfToHtml(std::string_view(reinterpret_cast<const char*>(rtf.data()), rtf.size()));
}

}  // namespace quillpick
