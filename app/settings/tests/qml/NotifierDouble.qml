import QtQuick

// The desktop notification service as the page sees it: answers with `answer`.
QtObject {
    property string answer: "allowed"
    property int asked: 0
    property int opened: 0
    function permission() { asked += 1; return answer }
    function openNotificationSettings() { opened += 1 }
}
