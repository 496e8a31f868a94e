import QtQuick
import QtQuick.Controls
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
    readonly property bool isFullScreen: visibility === Window.FullScreen
    // In full screen, the play controls and the pointer are hidden once the
    // pointer has rested for IdleMs.
    readonly property int idleMs: 2000
    property bool pointerIdle: false
    // Where the pointer is, in window coordinates.
    property point pointer: Qt.point(-1, -1)

    property alias global: global
    property alias mainMenu: mainMenu
    property alias windowMenuBar: windowMenuBarLoader
    property alias videoQuickItem: videoQuickItem
    property alias dragToPlayImage: dragToPlayImage
    // Made on first use by makeConverttingWindow() and makeOptionWindow(),
    // null until then.
    property alias converttingWindow: converttingLoader.item
    property alias optionWindow: optionLoader.item
    property alias playBar: playBar
    property alias playListButton: playListButton
    property alias playlistView: playlistView
    property alias playlist: playlist
    property alias notice: notice
    property alias windowKeys: windowKeys
    property alias idleTimer: idleTimer
    property alias hoverArea: hoverArea

    function makeConverttingWindow() {
        return converttingLoader.make();
    }

    function makeOptionWindow() {
        return optionLoader.make();
    }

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

    // The pointer moved: the controls and the pointer show again, and in
    // full screen they hide after idleMs without movement.
    function pointerMoved(x, y) {
        pointer = Qt.point(x, y);
        pointerIdle = false;
        showPlayControls();
        if (isFullScreen)
            idleTimer.restart();
    }

    function pointerOverControls() {
        var onBar = playBar.contains(playBar.mapFromItem(null, pointer.x, pointer.y));
        var onPanel = playListButton.isShow && pointer.x >= playlistView.x;
        return onBar || onPanel || playListButton.contains(playListButton.mapFromItem(null, pointer.x, pointer.y));
    }

    function hideIdleControls() {
        if (!isFullScreen || !shouldHidePlayBar || pointerOverControls())
            return;
        hidePlayControls();
        pointerIdle = true;
    }

    // A short confirmation over the picture (see VPNotice).
    function showNotice(message, actionText, action) {
        notice.show(message, actionText, action);
    }

    // The window's own keys; a focused control (a slider, a button, a
    // field) has had them first.
    function handleWindowKey(event) {
        // Keys another window of the program did not use are not ours.
        if (!windowKeysEnabled || !Utility.hasKeyboard(mainWindow))
            return;
        const plain = (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)) === 0;
        if (plain && event.key === Qt.Key_Space)
            playBar.playbackBar.togglePlay();
        else if (plain && event.key === Qt.Key_Up)
            playController.increaseVolume();
        else if (plain && event.key === Qt.Key_Down)
            playController.decreaseVolume();
        else if (plain && event.key === Qt.Key_Left)
            playController.backward();
        else if (plain && event.key === Qt.Key_Right)
            playController.forward();
        else if (plain && event.key === Qt.Key_Period)
            stepFrame(true);
        else if (plain && event.key === Qt.Key_Comma)
            stepFrame(false);
        // The window's own state, not isFullScreen: without a window manager
        // the visibility signal (and so that binding) comes only when the
        // display answers, after the window already is full screen.
        else if (plain && event.key === Qt.Key_Escape && visibility === Window.FullScreen)
            fullScreenSlot();
        else if (event.matches(StandardKey.Undo))
            playlist.undoRemove();
        else
            return;
        event.accepted = true;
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
        // Opened again, a file goes on where it was left.
        playController.loadMedia(media, false);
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
        var progress = converttingWindow;
        if (progress && progress.isShow) {
            console.log("convertting window visibility:", progress.visibility);
            if (progress.visibility !== Window.Minimized) {
                if (wasWindowed)
                    progress.hide();
                else
                    progress.show();
            }
        }
    }

    function convertTo(categoryIndex, formatIndex) {
        if (converting)
            return;
        convertController.setCategoryIndex(categoryIndex);
        convertController.setFormatIndex(formatIndex);
        var options = makeOptionWindow();
        options.saveName = Utility.fileNameWithNoExt(playController.fileName());
        options.saveFolder = playController.convertSavePath();
        options.resolutions = convertController.resolutions();
        shouldConvertMediaIndex = playMediaIndex();
        global.makeConvertMediaInfoWindow().fill(convertController.sourceTags(shouldConvertMediaIndex), options.saveName);
        options.show();
        options.raise();
        options.requestActivate();
    }

    // The option window's Convert: the conversion it shows starts, followed
    // by the progress window.
    function startConversion() {
        optionWindow.close();
        if (converting)
            return;
        var progress = makeConverttingWindow();
        // Nothing of an earlier conversion shows, even when this one fails
        // at once.
        progress.begin(convertController.saveFileName());
        converting = true;
        convertController.setOutputTags(global.convertMediaInfoWindow.changedTags());
        convertController.convertMediaFromPlayList(shouldConvertMediaIndex);
        converting = convertController.isConvertting();
        progress.fileName = convertController.outputFileName();
        progress.isShow = true;
        progress.show();
        progress.raise();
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
        playMediaWithMediaInfo(media, false);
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
    title: playController.mediaLoaded && playController.fileName().length > 0
           ? playController.fileName() + " \u2014 " + qsTr("Tavrel Video Player") : qsTr("Tavrel Video Player")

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

    // Everything in the window, under one scope that takes the window's
    // keys after the focused control had its chance.
    FocusScope {
        id: windowKeys

        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => mainWindow.handleWindowKey(event)

        ZTVideoQuickItem {
            id: videoQuickItem

            anchors.fill: parent
            playerControl: playController.asPlayer()
            focus: true

            Image { // qmllint disable property
                id: dragToPlayImage

                anchors.centerIn: parent
                width: 110
                height: 150
                source: "qrc:/icon/drag_to_play.png"
            }
        }

        VPPlayBar {
            id: playBar

            // Centred, but never under the playlist panel: it moves left of
            // the panel, and where there is no room the panel ends above it.
            readonly property real centredX: (parent.width - width) / 2
            readonly property real roomLeftOfPanel: parent.width - playlistView.width - playListButton.width - 10
            readonly property bool fitsBesidePanel: roomLeftOfPanel - width >= 10

            x: !playListButton.isShow ? centredX
               : Math.max(10, Math.min(centredX, roomLeftOfPanel - width))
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
            id: hoverArea

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: mainWindow.pointerIdle ? Qt.BlankCursor : Qt.ArrowCursor
            onEntered: mainWindow.showPlayControls()
            onExited: {
                mainWindow.pointerIdle = false;
                mainWindow.hidePlayControls();
                playBar.pointerLeft();
            }
            // Hover stops here, so the play bar below follows the pointer
            // through this area.
            onPositionChanged: (mouse) => {
                mainWindow.pointerMoved(mouse.x, mouse.y);
                playBar.pointerMoved(mapToItem(playBar, mouse.x, mouse.y));
            }
            // Presses belong to the items below.
            onPressed: (mouse) => mouse.accepted = false
            onReleased: (mouse) => mouse.accepted = false

            Item {
                id: playlistView

                x: playListButton.isShow ? parent.width - width : parent.width
                width: 280
                height: playBar.fitsBesidePanel || !playBar.visible ? parent.height : playBar.y - 10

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

        VPNotice {
            id: notice

            anchors.top: parent.top
            anchors.topMargin: 24
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }

    VPWindowLoader {
        id: converttingLoader

        sourceComponent: VPConvertingWindow {}
    }

    VPWindowLoader {
        id: optionLoader

        sourceComponent: VPConvertOptionWindow {
            onStartConvert: mainWindow.startConversion()
        }
    }

    Timer {
        id: idleTimer

        interval: mainWindow.idleMs
        onTriggered: mainWindow.hideIdleControls()
    }

    onIsFullScreenChanged: {
        pointerIdle = false;
        showPlayControls();
        if (isFullScreen)
            idleTimer.restart();
        else
            idleTimer.stop();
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
        function onMediaChanged() {
            // Nothing to play, convert or rotate once the file is unloaded.
            mainMenu.hasMedia = playController.hasMedia();
            if (!playController.hasMedia())
                dragToPlayImage.visible = true;
        }
        function onVolumeChanged() {
            mainWindow.showNotice(qsTr("Volume %1%").arg(Math.round(playController.getVolume() * 100)));
        }
        function onSeeking(time) {
            mainWindow.showNotice(time);
        }
        function onSnapshotSaved(path) {
            mainWindow.showNotice(qsTr("Snapshot saved: %1").arg(path.substring(path.lastIndexOf("/") + 1)));
        }
        function onSnapshotFailed() {
            mainWindow.showNotice(qsTr("The snapshot could not be saved"));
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
