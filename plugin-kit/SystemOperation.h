#pragma once

#include <any>
#include <memory>
#include <string>
#include <utility>

#include "plugin-kit/PluginResult.h"

namespace sorvi::pluginkit {

// A value of the type an operation documents, held as a std::shared_ptr<const T>.
class SystemOperationValue {
public:
    SystemOperationValue() = default;
    template <typename T>
    [[nodiscard]] static SystemOperationValue of(T value) {
        SystemOperationValue held;
        held.m_value = std::make_shared<const T>(std::move(value));
        return held;
    }
    // The value as a T, or null when there is none or it is of another type.
    template <typename T>
    [[nodiscard]] const T* as() const {
        const auto* held = std::any_cast<std::shared_ptr<const T>>(&m_value);
        return held != nullptr ? held->get() : nullptr;
    }

private:
    std::any m_value;
};

// A change to the system that a feature registered with the host when the application was put
// together (its login items, its maintenance steps): the operation's name, the change it makes
// (the plugin must have declared it, and the host refuses a call whose operation was registered
// with another) and its input, of the type the operation documents. A feature keeps the names
// and input types of its operations in its own folder.
struct SystemOperationCall {
    std::string operation;
    PluginChange change = PluginChange::ModifiesSystemConfiguration;
    SystemOperationValue input;
};

// The error of a call whose operation nobody registered (domain kSystemOperationDomain).
inline constexpr const char* kSystemOperationDomain = "sorvi.systemOperations";

// An operation's answer as the T the operation documents: an answer of another type is a failure.
template <typename T>
[[nodiscard]] PluginResult<T> answerAs(const PluginResult<SystemOperationValue>& answer) {
    if (!answer.ok()) return answer.error();
    const T* value = answer.value().template as<T>();
    if (value == nullptr) return PluginError::failed("The system operation gave no answer of the expected kind.",
                                                     kSystemOperationDomain);
    return *value;
}

// A task body's wait for an operation's answer as the T the operation documents, never on the
// main thread (the process stops there with the reason): a future that ends without an answer
// is the cancellation error, an answer of another type a failure.
template <typename T>
[[nodiscard]] PluginResult<T> awaitAnswer(PluginFuture<SystemOperationValue> future) {
    return answerAs<T>(await_detail::wait(std::move(future), PluginResult<SystemOperationValue>(PluginError::cancelled()),
                                          "awaitAnswer"));
}

}  // namespace sorvi::pluginkit
