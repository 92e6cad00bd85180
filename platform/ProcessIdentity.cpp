/*
 * Tells which real user runs this process, asking the kernel.
 */
#include "platform/ProcessIdentity.h"

#include <unistd.h>

namespace sorvi::platform {

unsigned realUserId() noexcept { return static_cast<unsigned>(::getuid()); }

}  // namespace sorvi::platform
