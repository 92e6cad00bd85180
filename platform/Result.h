#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace sorvi::platform {

// An expected failure: the errno value (0 when the failure is not a system call's),
// the operation that failed ("openat", "parse") and the path or subject it concerned.
struct Error {
    int code = 0;
    std::string operation;
    std::string path;
    std::string message;

    // "openat /x/y: No such file or directory" — for messages and test diagnostics.
    [[nodiscard]] std::string describe() const;

    [[nodiscard]] static Error fromErrno(int code, std::string operation, std::string path = {});
    [[nodiscard]] static Error make(std::string operation, std::string message, std::string path = {});
};

// The value of an operation that can fail in an expected way, or its error: an Error by
// default, or a domain's own error type (a plan error, a removal error) that callers inspect.
// g++ 12 in C++20 mode has no std::expected, so this is the small subset the project needs.
template <typename T, typename E = Error>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
    Result(E error) : m_state(std::in_place_index<1>, std::move(error)) {}  // NOLINT
    // One of the failures an error type made of several holds (a std::variant of error kinds).
    template <typename U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, E> && !std::is_same_v<std::remove_cvref_t<U>, Result> &&
                 !std::is_convertible_v<U, T> && std::is_convertible_v<U, E>)
    Result(U&& error) : m_state(std::in_place_index<1>, E(std::forward<U>(error))) {}  // NOLINT

    [[nodiscard]] bool ok() const noexcept { return m_state.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    [[nodiscard]] T& value() & { assert(ok()); return std::get<0>(m_state); }
    [[nodiscard]] const T& value() const& { assert(ok()); return std::get<0>(m_state); }
    [[nodiscard]] T&& value() && { assert(ok()); return std::get<0>(std::move(m_state)); }
    [[nodiscard]] const E& error() const { assert(!ok()); return std::get<1>(m_state); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    template <typename U>
    [[nodiscard]] T valueOr(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> m_state;
};

// Success with no value, or the error.
template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : m_error(std::move(error)) {}  // NOLINT

    [[nodiscard]] bool ok() const noexcept { return !m_error.has_value(); }
    explicit operator bool() const noexcept { return ok(); }
    [[nodiscard]] const E& error() const { assert(!ok()); return *m_error; }

private:
    std::optional<E> m_error;
};

using Status = Result<void>;

}  // namespace sorvi::platform
