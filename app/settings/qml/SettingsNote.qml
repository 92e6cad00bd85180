import QtQuick
import Sorvi.Kit
import Sorvi.Settings

// A note of the settings page: 12 pt muted text that wraps and is never cut.
KitText {
    property real size: 12
    font: Typography.system(size, "regular", "default")
    color: Theme.muted
    wrapMode: Text.Wrap
}
