#include "platform/FileAccess.h"

#include <unistd.h>

namespace sorvi::platform {

bool mayWriteInFolder(const std::string& path) { return ::access(path.c_str(), W_OK | X_OK) == 0; }

}  // namespace sorvi::platform
