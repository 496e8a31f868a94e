import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material 2.3
import Qt.labs.platform 1.1 as Native
import ZTVideoQuickItem 1.0
import VPConvertController 1.0
import VPUpdateChecker 1.0
import VPPlaylistModle 1.0
import VPRecentlyModle 1.0
import VPModule 1.0
import VPMediaInfo 1.0

ApplicationWindow {
    id: mainWindow
    width: 1000
    height: 600
    minimumWidth: 650
    minimumHeight: 400
    visible: true
    visibility: Window.Windowed
    color: "black"
    title: qsTr("Tavrel Video Player")

    // Whether the end of playback advances the playlist.
    property bool shouldPlayNext: true

    function playMediaWithMediaInfo(info, restart) {
        shouldPlayNext = true
        playController.loadMedia(info, restart)
        if (info && info.isExist()) {
            recentlyModle.mediaToFront(recentlyModle.addMediaInfo(info))
            playController.play()
            dragToPlayImage.visible = false
        } else {
            dragToPlayImage.visible = true
        }
    }

    function fullScreenSlot() {
        var wasWindowed = mainWindow.visibility === Window.Windowed
        mainWindow.visibility = wasWindowed ? Window.FullScreen : Window.Windowed
    }

    ZTVideoQuickItem {
        id: videoQuickItem
        width: mainWindow.width
        height: mainWindow.height
        playerControl: playController.asPlayer()
        focus: true

        Image {
            id: dragToPlayImage
            width: 110
            height: 150
            anchors.centerIn: parent
            source: "qrc:/icon/drag_to_play.png"
        }
    }

    DropArea {
        anchors.fill: parent
        onEntered: function (drag) {
            drag.accepted = true
            drag.action = Qt.LinkAction
        }
        onDropped: function (drop) {
            var media = playlistModle.addFiles(drop.urls)
            if (!media)
                return
            playlistModle.setCurrentIndex(playlistModle.indexOfMedia(media))
            playMediaWithMediaInfo(media, true)
        }
    }

    Connections {
        target: playController
        function onPlayStarted() {
            dragToPlayImage.visible = false
        }
    }

    Shortcut {
        sequence: "esc"
        context: Qt.ApplicationShortcut
        onActivated: {
            if (mainWindow.visibility === Window.FullScreen)
                fullScreenSlot()
        }
    }
    Shortcut {
        sequence: "up"
        context: Qt.ApplicationShortcut
        onActivated: playController.increaseVolume()
    }
    Shortcut {
        sequence: "down"
        context: Qt.ApplicationShortcut
        onActivated: playController.decreaseVolume()
    }
    Shortcut {
        sequence: "left"
        context: Qt.ApplicationShortcut
        onActivated: playController.backward()
    }
    Shortcut {
        sequence: "right"
        context: Qt.ApplicationShortcut
        onActivated: playController.forward()
    }
    Shortcut {
        sequence: "space"
        context: Qt.ApplicationShortcut
        onActivated: {
            if (!playController.hasMedia())
                return
            if (playController.isPlaying())
                playController.pause()
            else
                playController.play()
        }
    }

    Native.MessageDialog {
        id: closingAppWhileIsConverttingDialog
        text: qsTr("A video is in the process of convertsion, are you sure to exit now?")
        buttons: Native.MessageDialog.Cancel | Native.MessageDialog.Ok
        onOkClicked: Qt.exit(0)
        onCancelClicked: console.log("onNoClicked")
    }

    onClosing: function (close) {
        if (convertController.isConvertting()) {
            close.accepted = false
            closingAppWhileIsConverttingDialog.open()
        }
    }

    Component.onCompleted: updateChecker.checkUpdate()

    // The one place where the lists and the volume are stored at exit.
    Component.onDestruction: {
        playlistModle.serialize()
        recentlyModle.serialize()
        playController.serialize()
    }
}
