/*
 * Builds errors and renders them as one line, skipping empty parts together with their separators.
 */
#include "platform/Result.h"

#include <cstring>

namespace sorvi::platform {

std::string Error::describe() const {
    std::string text = operation;
    if (!path.empty()) {
        text += text.empty() ? "" : " ";
        text += path;
    }
    std::string detail = message;
    // A given message wins over the errno text; with neither, make("parse", "", "a") reads "parse
    // a".
    if (detail.empty() && code != 0) detail = std::strerror(code);
    if (!detail.empty()) {
        text += text.empty() ? "" : ": ";
        text += detail;
    }
    return text;
}

Error Error::fromErrno(int code, std::string operation, std::string path) {
    // The message stays empty so that describe() takes the text from the code.
    return Error{code, std::move(operation), std::move(path), {}};
}

Error Error::make(std::string operation, std::string message, std::string path) {
    return Error{0, std::move(operation), std::move(path), std::move(message)};
}

}  // namespace sorvi::platform
