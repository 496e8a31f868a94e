import QtQuick
import QtQuick.Controls

// Back, play/pause and forward. `status` is what the play button shows:
// "None" (nothing playing), "Playing" or "Pause".
Item {
    id: playback

    property int iconSize: 24
    property string status: "None"

    property alias backButton: back
    property alias playButton: play
    property alias forwardButton: forward

    // Plays (also after Stop or the end: from the start) and lets the end
    // of playback advance the playlist again.
    function startPlaying() {
        if (!playController.hasMedia())
            return;
        mainWindow.shouldPlayNext = true;
        status = "Playing";
        playController.play();
    }

    function togglePlay() {
        if (status === "Playing") {
            status = "Pause";
            playController.pause();
        } else {
            startPlaying();
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: 6

        VPButton {
            id: back

            anchors.verticalCenter: parent.verticalCenter
            width: playback.iconSize
            height: playback.iconSize
            enabled: playController.mediaLoaded
            image.source: "qrc:/icon/playback.png"
            iconButton.onClicked: playController.backward()
            ToolTip.text: qsTr("Back 10 seconds")
            ToolTip.visible: iconButton.hovered
            ToolTip.delay: 600
        }

        VPButton {
            id: play

            anchors.verticalCenter: parent.verticalCenter
            width: playback.iconSize
            height: 29
            enabled: playController.mediaLoaded
            image.source: playback.status === "Playing" ? "qrc:/icon/pause.png" : "qrc:/icon/play.png"
            iconButton.onClicked: playback.togglePlay()
            ToolTip.text: playback.status === "Playing" ? qsTr("Pause (Space)") : qsTr("Play (Space)")
            ToolTip.visible: iconButton.hovered
            ToolTip.delay: 600
        }

        VPButton {
            id: forward

            anchors.verticalCenter: parent.verticalCenter
            width: playback.iconSize
            height: playback.iconSize
            enabled: playController.mediaLoaded
            image.source: "qrc:/icon/forward.png"
            iconButton.onClicked: playController.forward()
            ToolTip.text: qsTr("Forward 10 seconds")
            ToolTip.visible: iconButton.hovered
            ToolTip.delay: 600
        }
    }
}
