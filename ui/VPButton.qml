import QtQuick
import QtQuick.Controls

// A flat icon button. Users set image.source and react to
// iconButton.clicked. It takes keyboard focus only by Tab, so that a click
// leaves the focus where it was (the video takes the arrow keys).
Item {
    id: root

    property alias iconButton: button
    property alias image: picture
    property bool downEffect: false
    // What the tool tip says (set through ToolTip.text, as for any item).
    readonly property string toolTipText: ToolTip.text

    Button {
        id: button

        anchors.fill: parent
        flat: true
        padding: 0
        focusPolicy: Qt.TabFocus
        hoverEnabled: true

        background: Rectangle {
            radius: 2
            color: button.pressed && root.downEffect ? "gray" : "transparent"
            // Only a keyboard user sees where the focus is.
            border.width: button.visualFocus ? 1 : 0
            border.color: "#65c1ff"
        }

        // The image alias needs the id, so the content item is made at
        // once rather than deferred.
        contentItem: Image { // qmllint disable deferred-property-id
            id: picture

            fillMode: Image.PreserveAspectFit
            smooth: true
            opacity: !button.enabled ? 0.35 : (button.hovered ? 1.0 : 0.85)
        }

        // Space presses it, as any button; Return too.
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
    }
}
