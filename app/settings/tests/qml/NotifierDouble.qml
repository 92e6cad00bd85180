import QtQuick

// The desktop's notification settings as the page opens them.
QtObject {
    property int opened: 0
    function openNotificationSettings() { opened += 1 }
}
