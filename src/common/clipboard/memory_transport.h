#pragma once
// A clipboard held in memory, for tests of whatever reads through a clipboard::Reader: each form
// answers what was put in, the way an owner on a real display server could (bytes, a refusal,
// a broken or stalled transfer), and every request is recorded.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/clipboard/reader.h"

namespace common::clipboard {

class MemoryTransport final : public Transport {
 public:
  // Offers `type` with `bytes`, labelled as the form itself.
  void put(std::string type, std::string bytes) {
    Fetched answer{Outcome::Done, type, std::move(bytes), {}, false, 0};
    answer_with(std::move(type), std::move(answer));
  }
  // Offers `type`, and answers a request for it with `answer` (a refusal, a stall...).
  void answer_with(std::string type, Fetched answer) {
    std::lock_guard lock(mutex_);
    listed_.types.push_back(type);
    forms_[std::move(type)] = std::move(answer);
  }
  // How a request for the offered forms ends (Done: the forms put in).
  void list_with(Outcome outcome, std::string reason = {}) {
    std::lock_guard lock(mutex_);
    listed_.outcome = outcome;
    listed_.reason = std::move(reason);
  }
  // Another owner takes the clipboard, with nothing in it yet.
  void change_owner() {
    std::lock_guard lock(mutex_);
    ++ownership_;
    forms_.clear();
    listed_ = Offered{Outcome::Done, {}, {}};
  }
  void cannot_tell_owners_apart() {
    std::lock_guard lock(mutex_);
    tells_owners_apart_ = false;
  }
  // The requests the owner got so far ("TARGETS" for the offered forms), in order.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  std::optional<std::uint64_t> ownership() override {
    std::lock_guard lock(mutex_);
    if (!tells_owners_apart_) return std::nullopt;
    return ownership_;
  }
  Offered offered(const ReadLimits&) override {
    std::lock_guard lock(mutex_);
    requests_.emplace_back("TARGETS");
    return listed_;
  }
  Fetched fetch(std::string_view type, const ReadLimits& limits) override {
    std::lock_guard lock(mutex_);
    requests_.emplace_back(type);
    auto found = forms_.find(std::string(type));
    if (found == forms_.end()) return {Outcome::Absent, {}, {}, "not offered", false, 0};
    Fetched answer = found->second;
    if (answer.outcome == Outcome::Done && answer.bytes.size() > limits.max_bytes) {
      return {Outcome::TooLarge, {}, {}, {}, true, answer.bytes.size()};
    }
    return answer;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Fetched> forms_;
  Offered listed_{Outcome::Done, {}, {}};
  std::uint64_t ownership_ = 1;
  bool tells_owners_apart_ = true;
  std::vector<std::string> requests_;
};

}  // namespace common::clipboard
