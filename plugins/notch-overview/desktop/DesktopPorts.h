#pragma once

#include <QObject>

#include "plugins/notch-overview/NotchPorts.h"

namespace sorvi::notch {

// The ports on this desktop: Qt's screen list (with the developer override below), Qt timers,
// the panel window (X11 only) and the system tray item. Without a QApplication (a test on a bare
// Qt core or gui application) there is neither tray nor panel, and the screen list is empty.
//
// No display interface reports a camera housing, so a notch exists only through the developer
// override SORVI_NOTCH_HOUSING="<width>x<height>" (say "185x37"): it puts a housing of that size
// at the top centre of the primary screen, and only on X11 (never on Wayland, where a client
// cannot place its own windows).
[[nodiscard]] NotchPorts desktopPorts();

// Hands the panel of `ports` (when it is this desktop's) the object its content reads.
void attachPanelModel(const NotchPorts& ports, QObject* coordinator);

}  // namespace sorvi::notch
