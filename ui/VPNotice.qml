import QtQuick
import QtQuick.Controls

// A short message over the picture that confirms what just happened (a
// snapshot, a seek, the volume), then fades. An action such as Undo may go
// with it; the message then stays longer.
Rectangle {
    id: notice

    property alias text: label.text
    property string actionText: ""
    property var action: null
    property bool shown: false
    property alias actionButton: actionButton

    function show(message, actionText, action) {
        label.text = message;
        notice.actionText = actionText || "";
        notice.action = action || null;
        shown = true;
        timer.interval = notice.actionText.length > 0 ? 6000 : 1500;
        timer.restart();
    }

    function hide() {
        timer.stop();
        shown = false;
        action = null;
    }

    visible: shown || opacity > 0
    opacity: shown ? 1 : 0
    radius: 4
    color: Qt.rgba(0, 0, 0, 0.7)
    width: content.implicitWidth + 24
    height: 34

    Behavior on opacity {
        NumberAnimation { duration: 200 }
    }

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 12

        Label {
            id: label

            anchors.verticalCenter: parent.verticalCenter
            color: "white"
        }

        Button {
            id: actionButton

            anchors.verticalCenter: parent.verticalCenter
            visible: notice.actionText.length > 0
            text: notice.actionText
            flat: true
            // A click must not take the keys from the window.
            focusPolicy: Qt.NoFocus
            onClicked: {
                var act = notice.action;
                notice.hide();
                if (act)
                    act();
            }
        }
    }

    Timer {
        id: timer

        onTriggered: notice.shown = false
    }
}
