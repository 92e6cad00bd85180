#pragma once

namespace sorvi::platform {

// The real user id of this process (getuid). Never fails.
[[nodiscard]] unsigned realUserId() noexcept;

}  // namespace sorvi::platform
