#pragma once

namespace sorvi::platform {

// Why a file that belongs to an application stays where it is when the application goes. Only
// what lies inside the home and is reached from it without a link goes with an application (the
// file itself may be a link, which goes as the link); anything else may be anyone's file.
enum class KeptPartReason {
    OutsideHome,         // it does not lie inside the home
    ReachedThroughLink,  // a folder on its way down from the home is a link
};

}  // namespace sorvi::platform
