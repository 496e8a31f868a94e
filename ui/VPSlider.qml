import QtQuick
import QtQuick.Controls

// The slider of the play bar: a thin gray groove, a blue filled part from
// the left and a small white round handle.
Slider {
    id: slider

    readonly property color fillColor: Qt.rgba(101 / 255, 193 / 255, 1, 1)

    focusPolicy: Qt.TabFocus
    padding: 0
    implicitHeight: 14

    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + (slider.availableHeight - height) / 2
        width: slider.availableWidth
        height: 3
        radius: 3
        color: "gray"

        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 3
            color: slider.fillColor
        }
    }

    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + (slider.availableHeight - height) / 2
        width: 12
        height: 12
        radius: 6
        color: "white"
        border.width: slider.visualFocus ? 2 : 0
        border.color: slider.fillColor
        visible: slider.enabled
    }
}
