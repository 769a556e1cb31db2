#pragma once
// Errors travel as values: every layer has its own error-code enum, and a failure carries a message
// a user can act on. Result<T, E> holds either a value or such a failure; Status<E> is the value-less
// form.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tq {

template <class E>
struct Failure {
  E code;
  std::string message;
};

template <class E>
Failure<E> Fail(E code, std::string message) {
  return Failure<E>{code, std::move(message)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}                 // NOLINT: implicit by design
  Result(Failure<E> failure) : state_(std::move(failure)) {}    // NOLINT: implicit by design

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(state_); }
  const T& value() const& { assert(ok()); return std::get<0>(state_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Failure<E>& failure() const { assert(!ok()); return std::get<1>(state_); }
  E code() const { return failure().code; }
  const std::string& message() const { return failure().message; }

 private:
  std::variant<T, Failure<E>> state_;
};

template <class E>
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Failure<E> failure) : failure_(std::move(failure)), ok_(false) {}  // NOLINT: implicit by design
  static Status Ok() { return Status(); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Failure<E>& failure() const { assert(!ok_); return failure_; }
  E code() const { return failure().code; }
  const std::string& message() const { return failure().message; }

 private:
  Failure<E> failure_{};
  bool ok_ = true;
};

}  // namespace tq
