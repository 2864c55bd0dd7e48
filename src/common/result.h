#pragma once
// Results as values, for the whole project: an operation yields its value or one error text,
// never an exception.
//
// Built on std::optional and accessed only through operator* so that nothing here can throw
// (and nothing needs the C++ runtime's exception types, which older macOS releases lack).

#include <optional>
#include <string>
#include <utility>

namespace common {

// Nothing on success, the error text on failure.
using MaybeError = std::optional<std::string>;

// An error text on its way into a Result: `return fail("why");`.
struct Failure {
  std::string text;
};

inline Failure fail(std::string text) {
  return Failure{std::move(text)};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : error_(std::move(failure.text)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // Only on success.
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return *std::move(value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }

  // Only on failure.
  const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

}  // namespace common
