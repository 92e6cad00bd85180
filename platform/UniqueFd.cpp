/*
 * Replaces the owned descriptor, closing the old one unless both are the same number.
 */
#include "platform/UniqueFd.h"

#include <unistd.h>

namespace sorvi::platform {

void UniqueFd::reset(int fd) noexcept {
    if (m_fd >= 0 && m_fd != fd) ::close(m_fd);
    m_fd = fd;
}

}  // namespace sorvi::platform
