#pragma once
// platform::Result<T>: the outcome of an operation that can fail, either its value or the
// words that say why it failed. A look-up whose answer may be "none" returns
// Result<std::optional<T>>, so that "failed" and "none" never look alike. Result<> (void) is
// the outcome of a step that has no value. The type is [[nodiscard]]: a result cannot be
// dropped without a cast that says so.
//
// REQUIRES: value() only when ok(); error() is empty when ok().

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

// Why an operation failed, in words for a log or a user.
struct Error {
  std::string what;
};

inline Error Failure(std::string what) {
  return Error{std::move(what)};
}

template <class T = void>
class [[nodiscard]] Result {
 public:
  // A value (or what makes one) is a success.
  template <class U = T>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Result> &&
           !std::is_same_v<std::remove_cvref_t<U>, Error>) Result(U&& value)
      : value_(std::in_place, std::forward<U>(value)) {}
  Result(Error error) : error_(std::move(error.what)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;  // success
  Result(Error error) : failed_(true), error_(std::move(error.what)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  bool failed_ = false;
  std::string error_;
};

}  // namespace platform
