import QtQuick
import ZTVideoQuickItem 1.0

// The video item over a backdrop that no picture contains, so that what
// the item leaves uncovered is told apart from black picture content.
Rectangle {
    color: "#ff00ff"

    ZTVideoQuickItem {
        objectName: "video"
        anchors.fill: parent
        playerControl: testPlayer
    }
}
