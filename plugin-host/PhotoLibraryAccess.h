#pragma once

#include "platform/PhotoLibrary.h"

namespace sorvi::pluginhost {

// The user's photo library as the host reaches it. This platform has none: the live access
// (UnavailablePhotoLibrary) is never authorised, so nothing is ever fetched or changed.
using PhotoLibraryAccess = platform::PhotoLibrary;
using UnavailablePhotoLibrary = platform::UnavailablePhotoLibrary;

}  // namespace sorvi::pluginhost
