#pragma once

#include <string>

namespace sorvi::overview {

// Shows a file in the desktop's file manager with the file selected ("Show in Finder" on this
// platform). The overview calls it only for an absolute path to an existing file. The
// application binds the desktop's file manager service; tests record the calls.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // Returns false when the request could not be handed to a file manager.
    virtual bool reveal(const std::string& path) = 0;
};

}  // namespace sorvi::overview
