#pragma once

#include <QImage>
#include <QString>

#include "plugins/notch-overview/NotchTrayContent.h"

namespace sorvi::notch {

// Which tray background the icon is drawn for: a light panel takes dark figures, a dark one
// light figures.
enum class TrayIconVariant { Light, Dark };

// The figure as the icon has room for it: the number (whole from 10 up) and the first letter of
// its unit ("128.4 GB" -> "128G", "3.5 GB" -> "3.5G"), a percentage without decimals
// ("63.4%" -> "63%"), the network's download rate alone ("↓1.25 ↑0.04" -> "↓1.25"). Other texts stay.
[[nodiscard]] QString compactFigure(const QString& figure);

// The tray icon for `content`, `size` device-independent pixels square at `devicePixelRatio`:
// the loading symbol (a ring with three dots) before the first report; otherwise the two
// figures on two lines, each set as large as the width allows, with a warning mark in the
// corner while space is low.
[[nodiscard]] QImage drawTrayIcon(const NotchTrayContent& content, int size, TrayIconVariant variant,
                                  qreal devicePixelRatio = 1.0);

}  // namespace sorvi::notch
