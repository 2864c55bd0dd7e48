#pragma once
// Results as values: an operation yields its value or one error text, never an exception.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace inkpress {

// Nothing on success, the error text on failure.
using MaybeError = std::optional<std::string>;

struct Failure {
  std::string text;
};

inline Failure fail(std::string text) {
  return Failure{std::move(text)};
}

template <class T>
class Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Failure failure) : state_(std::in_place_index<1>, std::move(failure.text)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return *std::get_if<0>(&state_); }
  const T& value() const& { return *std::get_if<0>(&state_); }
  T&& value() && { return std::move(*std::get_if<0>(&state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

  const std::string& error() const { return *std::get_if<1>(&state_); }

 private:
  std::variant<T, std::string> state_;
};

}  // namespace inkpress
