#pragma once
// Calls a function with the alternative a std::variant holds, like std::visit, but through
// index() and std::get_if only. std::visit and std::get may throw bad_variant_access, which the
// C++ library of macOS before 10.13 does not provide, so they cannot be used in code built for
// older systems.

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <utility>
#include <variant>

namespace common {

namespace detail {

template <std::size_t I, class F, class Variant>
decltype(auto) visit_from(F&& f, Variant* v) {
  if constexpr (I + 1 < std::variant_size_v<std::remove_const_t<Variant>>) {
    if (v->index() != I) return visit_from<I + 1>(std::forward<F>(f), v);
  }
  auto* alternative = std::get_if<I>(v);
  // Only a variant left empty by a failed assignment holds none; nothing here makes one.
  if (alternative == nullptr) std::abort();
  return std::invoke(std::forward<F>(f), *alternative);
}

}  // namespace detail

// f is called with an lvalue of the held alternative; every call must return the same type.
template <class F, class... Ts>
decltype(auto) visit(F&& f, std::variant<Ts...>& v) {
  return detail::visit_from<0>(std::forward<F>(f), &v);
}

template <class F, class... Ts>
decltype(auto) visit(F&& f, const std::variant<Ts...>& v) {
  return detail::visit_from<0>(std::forward<F>(f), &v);
}

}  // namespace common
