import QtQuick
import Sorvi.Kit

// One row of a results table: a list row whose content has 8 above and below.
NativeListRow {
    verticalPadding: 8
}
