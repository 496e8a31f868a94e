import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material 2.3 as Material
import Qt.labs.platform 1.1 as Native
import ZTVideoQuickItem 1.0
import VPConvertController 1.0
import VPUpdateChecker 1.0
import VPPlaylistModle 1.0
import VPRecentlyModle 1.0
import VPModule 1.0
import VPMediaInfo 1.0

// The application window: the video over the whole area, a floating play
// bar, a playlist panel that slides in from the right, dropping files to
// play them, the application's keys and the glue that starts a conversion.
ApplicationWindow {
    id: mainWindow

    // The play bar may hide when the pointer leaves the window; menus hold
    // it while they are open.
    property bool shouldHidePlayBar: true
    // Whether the end of playback advances the playlist.
    property bool shouldPlayNext: true
    // Playlist index of the file that the next conversion converts.
    property int shouldConvertMediaIndex: 0
    // A conversion runs: Convert (menu and play bar) is off until it ends.
    property bool converting: false
    // Whether the desktop shows the menu bar itself (a global menu);
    // otherwise the window draws it.
    readonly property bool nativeMenuBar: Utility.hasGlobalMenuBar()
    // The in-window menus take the arrow, space and escape keys while open.
    readonly property bool windowKeysEnabled: !(windowMenuBarLoader.item && windowMenuBarLoader.item.menuOpen)

    property alias global: global
    property alias mainMenu: mainMenu
    property alias windowMenuBar: windowMenuBarLoader
    property alias videoQuickItem: videoQuickItem
    property alias dragToPlayImage: dragToPlayImage
    property alias converttingWindow: converttingWindow
    property alias optionWindow: optionWindow
    property alias playBar: playBar
    property alias playListButton: playListButton
    property alias playlistView: playlistView
    property alias playlist: playlist

    function showPlayControls() {
        playBar.visible = true;
        playListButton.visible = true;
    }

    function hidePlayControls() {
        if (!shouldHidePlayBar)
            return;
        playBar.visible = false;
        playListButton.visible = false;
    }

    function playMediaWithURL(url) {
        shouldPlayNext = true;
        var media = playlistModle.addMedia(url);
        // A file that does not play changes nothing but the message saying
        // why; what plays goes on.
        if (!media) {
            Utility.showOpenProblem(url, 0);
            return;
        }
        playlistModle.setCurrentIndex(playlistModle.indexOfMedia(media));
        media = recentlyModle.addMediaInfo(media);
        recentlyModle.mediaToFront(media);
        mainMenu.reloadRecentMenu();
        playlist.reloadPlaylist();
        playController.loadMedia(media, true);
        playController.play();
        dragToPlayImage.visible = false;
        mainMenu.hasMedia = playController.hasMedia();
    }

    // Plays the record (null unloads). A record whose file cannot be played
    // is marked (greyed in the lists) and, unless quiet, a message says why;
    // what plays goes on and false is returned.
    function playMediaWithMediaInfo(info, restart, quiet) {
        if (info) {
            var problem = Utility.openProblem(info.path());
            info.setOpenFailed(problem !== 0);
            if (problem !== 0) {
                if (!quiet)
                    Utility.showOpenProblem(info.path(), problem);
                playlist.reloadPlaylist();
                return false;
            }
        }
        shouldPlayNext = true;
        playController.loadMedia(info, restart);
        if (info && playController.hasMedia()) {
            var recent = recentlyModle.addMediaInfo(info);
            recentlyModle.mediaToFront(recent);
            playController.play();
            dragToPlayImage.visible = false;
            mainMenu.reloadRecentMenu();
        } else {
            dragToPlayImage.visible = true;
        }
        // Nothing to play, convert or rotate once the file is unloaded.
        mainMenu.hasMedia = playController.hasMedia();
        return true;
    }

    // One picture on (forward) or back; playing pauses first.
    function stepFrame(forward) {
        if (!playController.hasMedia())
            return;
        if (playController.isPlaying())
            playBar.playbackBar.status = "Pause";
        if (forward)
            playController.nextFrame();
        else
            playController.previousFrame();
    }

    function fullScreenSlot() {
        var wasWindowed = visibility === Window.Windowed;
        visibility = wasWindowed ? Window.FullScreen : Window.Windowed;
        playBar.toolBar.isFullScreen = wasWindowed;
        if (nativeMenuBar)
            mainMenu.window = wasWindowed ? null : mainWindow;
        if (converttingWindow.isShow) {
            console.log("convertting window visibility:", converttingWindow.visibility);
            if (converttingWindow.visibility !== Window.Minimized) {
                if (wasWindowed)
                    converttingWindow.hide();
                else
                    converttingWindow.show();
            }
        }
    }

    function convertTo(categoryIndex, formatIndex) {
        if (converting)
            return;
        convertController.setCategoryIndex(categoryIndex);
        convertController.setFormatIndex(formatIndex);
        optionWindow.saveName = Utility.fileNameWithNoExt(playController.fileName());
        optionWindow.saveFolder = playController.convertSavePath();
        optionWindow.resolutions = convertController.resolutions();
        shouldConvertMediaIndex = playMediaIndex();
        global.convertMediaInfoWindow.fill(convertController.sourceTags(shouldConvertMediaIndex), optionWindow.saveName);
        optionWindow.show();
        optionWindow.raise();
        optionWindow.requestActivate();
    }

    // Adds the media files among urls to the playlist and plays the first.
    function playDroppedFiles(urls) {
        var media = playlistModle.addFiles(urls);
        if (!media) {
            if (urls.length > 0)
                Utility.showOpenProblem(urls[0], 0);
            return;
        }
        playlistModle.setCurrentIndex(playlistModle.indexOfMedia(media));
        playlist.reloadPlaylist();
        playMediaWithMediaInfo(media, true);
    }

    // The playlist entry step rows away from the current one (wrapping),
    // for the desktop's next and previous media keys; entries that cannot
    // be played are greyed and passed over.
    function playAdjacentEntry(step) {
        var count = playlistModle.mediasCount();
        var index = playlistModle.currentIndex();
        for (var tries = 0; tries < count; ++tries) {
            index = ((index + step) % count + count) % count;
            var media = playlistModle.mediaAtIndex(index);
            if (!media.isPlayable())
                continue;
            if (playMediaWithMediaInfo(media, false, true)) {
                playlistModle.setCurrentIndex(index);
                playlist.list.currentIndex = index;
                return;
            }
        }
    }

    function playMediaIndex() {
        return playlistModle.indexOfMedia(playController.playingMediaInfo());
    }

    width: 1000
    height: 600
    minimumWidth: 650
    minimumHeight: 400
    visible: true
    visibility: Window.Windowed
    color: "black"
    title: qsTr("Tavrel Video Player")

    menuBar: Loader {
        id: windowMenuBarLoader

        active: !mainWindow.nativeMenuBar
        // Out of the way in full screen, as the global one is.
        visible: active && mainWindow.visibility !== Window.FullScreen
        sourceComponent: VPWindowMenuBar {
            source: mainMenu
        }
    }

    Component.onCompleted: {
        playBar.toolBar.fullScreenAction.connect(fullScreenSlot);
        updateChecker.checkUpdate();
    }

    Component.onDestruction: {
        playlistModle.serialize();
        recentlyModle.serialize();
        playController.serialize();
    }

    onClosing: (close) => {
        if (convertController.isConvertting()) {
            close.accepted = false;
            global.closingAppWhileIsConverttingDialog.open();
        }
    }

    VPGlobal {
        id: global
    }

    VPMenu {
        id: mainMenu

        converting: mainWindow.converting
        window: mainWindow.nativeMenuBar ? mainWindow : null
        onClosePlayer: mainWindow.close()
    }

    ZTVideoQuickItem {
        id: videoQuickItem

        anchors.fill: parent
        playerControl: playController.asPlayer()
        focus: true

        Image {
            id: dragToPlayImage

            anchors.centerIn: parent
            width: 110
            height: 150
            source: "qrc:/icon/drag_to_play.png"
        }
    }

    VPConvertingWindow {
        id: converttingWindow
    }

    VPConvertOptionWindow {
        id: optionWindow

        onStartConvert: {
            optionWindow.close();
            if (mainWindow.converting)
                return;
            // Nothing of an earlier conversion shows, even when this one
            // fails at once.
            converttingWindow.begin(convertController.saveFileName());
            mainWindow.converting = true;
            convertController.setOutputTags(global.convertMediaInfoWindow.changedTags());
            convertController.convertMediaFromPlayList(mainWindow.shouldConvertMediaIndex);
            mainWindow.converting = convertController.isConvertting();
            converttingWindow.fileName = convertController.saveFileName();
            converttingWindow.isShow = true;
            converttingWindow.show();
            converttingWindow.raise();
        }
    }

    VPPlayBar {
        id: playBar

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 50
        width: 600
        height: 80
        toolBar.convertEnabled: !mainWindow.converting
    }

    VPButton {
        id: playListButton

        property bool isShow: false

        anchors.verticalCenter: parent.verticalCenter
        x: parent.width - width - (isShow ? playlistView.width : 0)
        width: 19
        height: 41
        image.source: isShow ? "qrc:/icon/playlist_hide.png" : "qrc:/icon/playlist.png"
        iconButton.onClicked: isShow = !isShow
        ToolTip.text: isShow ? qsTr("Hide Playlist") : qsTr("Show Playlist")
        ToolTip.visible: iconButton.hovered
        ToolTip.delay: 600

        Behavior on x {
            NumberAnimation { duration: 200 }
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: mainWindow.showPlayControls()
        onExited: {
            mainWindow.hidePlayControls();
            playBar.pointerLeft();
        }
        // Hover stops here, so the play bar below follows the pointer
        // through this area.
        onPositionChanged: (mouse) => playBar.pointerMoved(mapToItem(playBar, mouse.x, mouse.y))
        // Presses belong to the items below.
        onPressed: (mouse) => mouse.accepted = false
        onReleased: (mouse) => mouse.accepted = false

        Item {
            id: playlistView

            x: playListButton.isShow ? parent.width - width : parent.width
            width: 280
            height: parent.height

            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(0.1, 0.1, 0.1, 0.6)
            }

            VPPlayList {
                id: playlist

                anchors.fill: parent
            }
        }
    }

    DropArea {
        anchors.fill: parent
        onEntered: (drag) => drag.accept(Qt.LinkAction)
        onDropped: (drop) => mainWindow.playDroppedFiles(drop.urls)
    }

    Shortcut {
        context: Qt.ApplicationShortcut
        enabled: mainWindow.windowKeysEnabled
        sequence: "esc"
        onActivated: {
            if (mainWindow.visibility === Window.FullScreen)
                mainWindow.fullScreenSlot();
        }
    }
    Shortcut {
        context: Qt.ApplicationShortcut
        enabled: mainWindow.windowKeysEnabled
        sequence: "up"
        onActivated: playController.increaseVolume()
    }
    Shortcut {
        context: Qt.ApplicationShortcut
        enabled: mainWindow.windowKeysEnabled
        sequence: "down"
        onActivated: playController.decreaseVolume()
    }
    Shortcut {
        context: Qt.ApplicationShortcut
        enabled: mainWindow.windowKeysEnabled
        sequence: "left"
        onActivated: playController.backward()
    }
    Shortcut {
        context: Qt.ApplicationShortcut
        enabled: mainWindow.windowKeysEnabled
        sequence: "right"
        onActivated: playController.forward()
    }
    Shortcut {
        context: Qt.ApplicationShortcut
        enabled: mainWindow.windowKeysEnabled
        sequence: "."
        onActivated: mainWindow.stepFrame(true)
    }
    Shortcut {
        context: Qt.ApplicationShortcut
        enabled: mainWindow.windowKeysEnabled
        sequence: ","
        onActivated: mainWindow.stepFrame(false)
    }
    Shortcut {
        context: Qt.ApplicationShortcut
        enabled: mainWindow.windowKeysEnabled
        sequence: "space"
        onActivated: {
            if (!playController.hasMedia())
                return;
            if (playController.isPlaying()) {
                playController.pause();
                playBar.playbackBar.status = "Pause";
            } else {
                playController.play();
                playBar.playbackBar.status = "Playing";
            }
        }
    }

    Connections {
        target: convertController

        function onConvertStarted() {
            mainWindow.converting = true;
        }
        function onConvertEnded(ret) {
            mainWindow.converting = convertController.isConvertting();
        }
    }

    Connections {
        target: playController

        function onPlayStarted() {
            mainMenu.hasMedia = true;
            dragToPlayImage.visible = false;
            playlist.shouldPlayNext = true;
        }
        function onPlayEnded() {
            if (mainWindow.shouldPlayNext)
                playlist.playNext();
        }
    }

    Connections {
        target: mainMenu.formatMenu

        function onSelectFormat(categoryIndex, formatIndex) {
            mainWindow.convertTo(categoryIndex, formatIndex);
        }
    }

    Connections {
        target: playBar.formatMenu

        function onSelectFormat(categoryIndex, formatIndex) {
            mainWindow.convertTo(categoryIndex, formatIndex);
        }
    }
}
