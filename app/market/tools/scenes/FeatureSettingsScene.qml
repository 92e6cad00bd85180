import QtQuick
import Sorvi.Kit

SorviSwitch {
    property var pageModel
    label: Localization.english ? "Record a snapshot every day" : "每天记录一次快照"
    isOn: true
}
