import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Snapshot, convert and full screen.
Item {
    id: tool

    property int iconSize: 14
    property bool isFullScreen: false
    // False while a conversion runs: one conversion at a time.
    property bool convertEnabled: true
    property alias formatMenu: formatMenu

    property alias snapshotButton: snapshot
    property alias convertButton: convert
    property alias fullScreenButton: fullScreen

    signal fullScreenAction()

    RowLayout {
        anchors.fill: parent
        spacing: 20

        Item { Layout.fillWidth: true }

        VPButton {
            id: snapshot

            Layout.preferredWidth: tool.iconSize
            Layout.preferredHeight: tool.iconSize
            downEffect: true
            iconButton.highlighted: true
            iconButton.flat: true
            enabled: playController.mediaLoaded
            image.source: "qrc:/icon/thumbnail.png"
            iconButton.onClicked: playController.saveSnapshot()
            ToolTip.text: qsTr("Take Snapshot")
            ToolTip.visible: iconButton.hovered
            ToolTip.delay: 600
        }

        VPButton {
            id: convert

            Layout.preferredWidth: tool.iconSize
            Layout.preferredHeight: tool.iconSize
            downEffect: true
            iconButton.enabled: tool.convertEnabled && playController.mediaLoaded
            image.source: "qrc:/icon/convert.png"
            iconButton.onClicked: {
                if (playController.hasMedia())
                    formatMenu.open(convert);
            }
            ToolTip.text: qsTr("Convert")
            ToolTip.visible: iconButton.hovered
            ToolTip.delay: 600
        }

        VPButton {
            id: fullScreen

            Layout.preferredWidth: tool.iconSize
            Layout.preferredHeight: tool.iconSize
            downEffect: true
            image.source: tool.isFullScreen ? "qrc:/icon/exit_fullscreen.png" : "qrc:/icon/fullScreen.png"
            iconButton.onClicked: tool.fullScreenAction()
            ToolTip.text: tool.isFullScreen ? qsTr("Exit Full Screen") : qsTr("Full Screen")
            ToolTip.visible: iconButton.hovered
            ToolTip.delay: 600
        }
    }

    VPFormatMenu {
        id: formatMenu

        onAboutToShow: mainWindow.shouldHidePlayBar = false
        onAboutToHide: mainWindow.shouldHidePlayBar = true
    }
}
