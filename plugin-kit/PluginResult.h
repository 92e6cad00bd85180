#pragma once

#include <QFuture>

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "plugin-kit/PluginMetadata.h"

namespace sorvi::pluginkit {

// The failure of a service call or a task body. `UndeclaredChange` is the disclosure
// refusal; `Cancelled` is the one cancellation error every body and handle use; `Failed`
// carries a service's own error (its domain and code let callers tell cases apart).
struct PluginError {
    enum class Kind { UndeclaredChange, Cancelled, Failed };

    Kind kind = Kind::Failed;
    std::optional<UndeclaredChangeError> undeclared;
    std::string domain;
    int code = 0;
    std::string message;

    [[nodiscard]] static PluginError undeclaredChange(UndeclaredChangeError error) {
        PluginError e;
        e.kind = Kind::UndeclaredChange;
        e.message = error.errorDescription();
        e.undeclared = std::move(error);
        return e;
    }
    [[nodiscard]] static PluginError cancelled() {
        PluginError e;
        e.kind = Kind::Cancelled;
        e.message = "The task was cancelled.";
        return e;
    }
    [[nodiscard]] static PluginError failed(std::string message, std::string domain = {}, int code = 0) {
        PluginError e;
        e.kind = Kind::Failed;
        e.domain = std::move(domain);
        e.code = code;
        e.message = std::move(message);
        return e;
    }

    // The localized description (the message as given).
    [[nodiscard]] const std::string& description() const noexcept { return message; }
    friend bool operator==(const PluginError&, const PluginError&) = default;
};

// A value or a PluginError.
template <typename T>
class [[nodiscard]] PluginResult {
public:
    // Only so futures can hold results; a default result is a failure, never a silent value.
    PluginResult() : m_state(std::in_place_index<1>, PluginError::failed("No result.")) {}
    PluginResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}          // NOLINT
    PluginResult(PluginError error) : m_state(std::in_place_index<1>, std::move(error)) {}  // NOLINT

    [[nodiscard]] bool ok() const noexcept { return m_state.index() == 0; }
    [[nodiscard]] const T& value() const& { assert(ok()); return std::get<0>(m_state); }
    [[nodiscard]] T& value() & { assert(ok()); return std::get<0>(m_state); }
    [[nodiscard]] const PluginError& error() const { assert(!ok()); return std::get<1>(m_state); }

private:
    std::variant<T, PluginError> m_state;
};

template <>
class [[nodiscard]] PluginResult<void> {
public:
    PluginResult() = default;
    PluginResult(PluginError error) : m_error(std::move(error)) {}  // NOLINT
    [[nodiscard]] bool ok() const noexcept { return !m_error.has_value(); }
    [[nodiscard]] const PluginError& error() const { assert(!ok()); return *m_error; }

private:
    std::optional<PluginError> m_error;
};

using PluginStatus = PluginResult<void>;

// Every asynchronous operation of the interface layer returns a PluginFuture. A caller on the
// main thread attaches a continuation with `.then(contextObject, …)`; it never waits. Task
// bodies, which run on pool threads, may wait for a future's result.
template <typename T>
using PluginFuture = QFuture<PluginResult<T>>;

namespace await_detail {

// Ends the process at once, with a message naming `function` and what to call instead, when
// called on the application's main thread. A future asked for there finishes through the main
// thread's event loop, which a wait there holds, so the wait would never end; a future that has
// already finished would hide the mistake until the day it has not, so every wait there is
// refused. A test on the main thread runs the event loop until the future is done and reads it.
void refuseMainThread(const char* function);

template <typename T>
[[nodiscard]] T wait(QFuture<T> future, T stopped, const char* function) {
    refuseMainThread(function);
    future.waitForFinished();
    if (future.resultCount() < 1) return stopped;
    return future.result();
}

}  // namespace await_detail

// A task body's wait for a service's answer, never on the main thread (the process stops there
// with the reason). A future that ends without one (its host went away, as when the application
// quits during the operation) gives `stopped` instead of a value that is not there.
template <typename T>
[[nodiscard]] T awaitResult(QFuture<T> future, T stopped) {
    return await_detail::wait(std::move(future), std::move(stopped), "awaitResult");
}

// The same for a service call: a future that ends without an answer is the cancellation error.
template <typename T>
[[nodiscard]] PluginResult<T> awaitResult(PluginFuture<T> future) {
    return awaitResult(std::move(future), PluginResult<T>(PluginError::cancelled()));
}

template <typename T>
[[nodiscard]] PluginFuture<T> readyFuture(PluginResult<T> result) {
    return QtFuture::makeReadyFuture(std::move(result));
}

}  // namespace sorvi::pluginkit
