import QtQuick
import QtQuick.Layouts

// A one-line text field of the conversion and information windows.
Rectangle {
    property alias qt: input
    property alias text: input.text

    Layout.fillWidth: true
    implicitHeight: 24
    height: 24
    color: "lightgrey"
    border.color: "grey"

    TextInput {
        id: input

        anchors.fill: parent
        anchors.margins: 2
        leftPadding: 2
        rightPadding: 2
        verticalAlignment: TextInput.AlignVCenter
        font.pointSize: 9
        clip: true
        selectByMouse: true
        activeFocusOnTab: true
    }
}
