#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/scan-model/AppLocalization.h"
#include "platform/Result.h"

namespace sorvi::platform {
struct Error;
}

namespace sorvi::cleanup {

// The Trash mover's own failures.
enum class TrashItemFailure : std::uint8_t { AppInUse, PermissionDenied, ContainerProtected, CouldNotMove };

// Error domains of removal errors.
namespace removal_domain {
// errno values of the system calls.
inline constexpr std::string_view posix = "posix";
// Failures of the file-manager layer, numbered as the file manager numbers them
// (513 write without permission, 257 read without permission, 255 locking, 640 out of space).
inline constexpr std::string_view file = "sorvi.file";
// The Finder deletion script's errors.
inline constexpr std::string_view finderTrash = "sorvi.finder-trash";
// A service this system does not have (the workspace recycle, Finder scripting).
inline constexpr std::string_view unavailable = "sorvi.unavailable";
// TrashItemFailure values; the code is the enumerator's value.
inline constexpr std::string_view trashItem = "sorvi.trash-item";
}  // namespace removal_domain

// Any error of a removal step, in platform form: a domain, an integer code and a description.
// When `failure` is set, the description is the failure's text in the language in force.
struct RemovalError {
    std::string domain;
    std::int64_t code = 0;
    std::string description;
    std::optional<TrashItemFailure> failure;

    [[nodiscard]] static RemovalError from(TrashItemFailure failure);
    // posix domain with the errno (0 when the error did not come from a system call) and the
    // error's describe() text.
    [[nodiscard]] static RemovalError fromPlatform(const platform::Error& error);
    [[nodiscard]] static RemovalError unavailableService(std::string_view service);

    friend bool operator==(const RemovalError&, const RemovalError&) = default;
};

// The outcome of one removal step: success, or the error.
using TrashOutcome = platform::Result<void, RemovalError>;

// The text of a failure in both languages.
[[nodiscard]] scan::LocalizedText errorDescription(TrashItemFailure failure);
// The failure's text in the language in force when called.
[[nodiscard]] std::string localizedDescription(TrashItemFailure failure);

// The reason a receipt shows for any removal error: a TrashItemFailure's text in the chosen
// language; otherwise the error's description trimmed of white space, or the "could not
// move" text when nothing is left. Never empty.
[[nodiscard]] std::string userFacingReason(const RemovalError& error, scan::AppResolvedLanguage language);
// userFacingReason in the language in force when called.
[[nodiscard]] std::string userFacingReason(const RemovalError& error);

// The reason a receipt keeps for a removal error from the platform layer when it is one of a
// kind the user is told in words of their own: a disk with no Trash for this user (the fixed
// reason, then the system's cause on the folder that could not be made). Nothing otherwise.
[[nodiscard]] std::optional<std::string> platformReason(const platform::Error& error);

// True for errors worth retrying through the workspace and Finder: file-domain codes 513, 257,
// 255 and 640; posix EPERM, EACCES and EBUSY.
[[nodiscard]] bool isEscalatable(const RemovalError& error);

}  // namespace sorvi::cleanup
