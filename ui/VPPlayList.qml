import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.platform 1.1 as Native
import VPModule 1.0
import VPPlaylistModle 1.0

// The playlist panel: plays a row on double-click, deletes rows, adds a
// folder and cycles the play order. The playlist model sends no change
// notifications, so the panel reloads the list after each change it makes.
Item {
    id: panel

    property int iconSize: 18
    property bool shouldPlayNext: true

    property alias list: list
    property alias title: title
    property alias folderButton: folderButton
    property alias playOrderButton: playOrderButton
    property alias clearButton: clearButton
    property alias folderDialog: folderDialog
    // Made when first asked, null until then.
    property alias clearAllDialog: clearAllDialogLoader.item

    function reloadPlaylist() {
        list.model = null;
        list.model = playlistModle;
        list.currentIndex = playlistModle.currentIndex();
        title.text = "Playlist (" + playlistModle.mediasCount() + ")";
    }

    function playMediaInfo(mediaInfo) {
        mainWindow.playMediaWithMediaInfo(mediaInfo, false);
    }

    // Plays the entry that follows by the play order, when playback ended.
    // An entry that cannot be played is greyed and passed over; the play
    // order never offers it again, so no entry is tried twice.
    function playNext() {
        if (!shouldPlayNext)
            return;
        for (var tries = playlistModle.mediasCount(); tries > 0; --tries) {
            var index = playlistModle.nextPlayMediaIndex();
            if (index === -1)
                return;
            list.currentIndex = index;
            playlistModle.setCurrentIndex(index);
            if (mainWindow.playMediaWithMediaInfo(playlistModle.mediaAtIndex(index), false, true))
                return;
        }
    }

    // Removes the playing row and plays the one that follows by the play order.
    function deletePlaying() {
        var deleteIndex = list.currentIndex;
        var nextIndex = playlistModle.nextPlayMediaIndex();
        if (nextIndex === deleteIndex) {
            // Repeat One, or a shuffle that drew the same row, would play
            // the row being removed again: the row after it plays instead.
            var count = playlistModle.mediasCount();
            nextIndex = count > 1 ? (deleteIndex + 1) % count : -1;
        }
        var next = nextIndex >= 0 ? playlistModle.mediaAtIndex(nextIndex) : null;
        mainWindow.playMediaWithMediaInfo(next, false);
        playlistModle.deleteAtIndex(deleteIndex);
        playlistModle.setCurrentIndex(playlistModle.indexOfMedia(next));
        list.currentIndex = playlistModle.currentIndex();
    }

    // Appends the folder's media files; the first one plays only when
    // nothing is loaded, so what plays is never interrupted.
    function addFolder(folder) {
        var media = playlistModle.addFolder(folder);
        if (!media)
            return;
        if (!playController.hasMedia()) {
            playlistModle.setCurrentIndex(playlistModle.indexOfMedia(media));
            reloadPlaylist();
            mainWindow.playMediaWithMediaInfo(media, false);
        } else {
            reloadPlaylist();
        }
    }

    function setPlayType(type) {
        var icons = {};
        icons[VPPlaylistModle.Sequence] = "qrc:/icon/playlist_seq.png";
        icons[VPPlaylistModle.ListLoop] = "qrc:/icon/playlist_loop.png";
        icons[VPPlaylistModle.SingleLoop] = "qrc:/icon/playlist_one.png";
        icons[VPPlaylistModle.Random] = "qrc:/icon/playlist_random.png";
        var names = {};
        names[VPPlaylistModle.Sequence] = qsTr("In Order");
        names[VPPlaylistModle.ListLoop] = qsTr("Repeat All");
        names[VPPlaylistModle.SingleLoop] = qsTr("Repeat One");
        names[VPPlaylistModle.Random] = qsTr("Shuffle");
        playOrderButton.image.source = icons[type];
        playOrderButton.orderName = names[type];
    }

    function deleteRow(row) {
        if (playlistModle.mediasCount() === 1) {
            playlistModle.clear();
            mainWindow.playMediaWithMediaInfo(null, false);
        } else if (row === playlistModle.currentIndex()) {
            deletePlaying();
        } else {
            // The playing entry may move up by one.
            var playing = playlistModle.mediaAtIndex(playlistModle.currentIndex());
            playlistModle.deleteAtIndex(row);
            playlistModle.setCurrentIndex(playlistModle.indexOfMedia(playing));
            list.currentIndex = playlistModle.currentIndex();
        }
        reloadPlaylist();
    }

    // Takes the rows out of the list (an Undo is offered); when the current
    // row goes, the row that followed it plays, or nothing is left loaded.
    function removeRows(rows) {
        var current = playlistModle.currentIndex();
        var removesCurrent = rows.indexOf(current) >= 0;
        if (!playlistModle.deleteAtIndexes(rows))
            return;
        if (removesCurrent) {
            if (playlistModle.currentIndex() < 0 && playlistModle.mediasCount() > 0
                    && playlistModle.playType() === VPPlaylistModle.ListLoop)
                playlistModle.setCurrentIndex(0);
            mainWindow.playMediaWithMediaInfo(playlistModle.currentMedia(), false);
        }
        reloadPlaylist();
        var removed = rows.filter(function (row, i) { return rows.indexOf(row) === i; }).length;
        mainWindow.showNotice(removed === 1 ? qsTr("1 file removed from the playlist")
                                            : qsTr("%1 files removed from the playlist").arg(removed),
                              qsTr("Undo"), undoRemove);
    }

    // Puts the rows of the last removal back; what plays goes on.
    function undoRemove() {
        if (playlistModle.undoRemove() > 0)
            reloadPlaylist();
    }

    // Removes the checked rows; with none checked, everything, once the
    // user said so.
    function clearRows() {
        var rows = playlistModle.selection.rows();
        if (rows.length > 0)
            removeRows(rows);
        else if (playlistModle.mediasCount() > 0)
            clearAllDialogLoader.make().open();
    }

    function removeAll() {
        var rows = [];
        for (var row = 0; row < playlistModle.mediasCount(); ++row)
            rows.push(row);
        removeRows(rows);
    }

    function rowDoubleClicked(row) {
        var media = playlistModle.mediaAtIndex(row);
        if (!media)
            return;
        // The current row plays on; only a finished or stopped one starts
        // again.
        if (row === list.currentIndex && playController.hasMedia()
                && playController.playingMediaInfo() === media && playController.isPlaying())
            return;
        shouldPlayNext = false;
        // A row that cannot be played says why and leaves what plays.
        if (mainWindow.playMediaWithMediaInfo(media, false)) {
            list.currentIndex = row;
            playlistModle.setCurrentIndex(row);
        } else {
            shouldPlayNext = true;
        }
    }

    // Its buttons alone took some 15 ms of the start.
    VPWindowLoader {
        id: clearAllDialogLoader

        sourceComponent: Dialog {
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            title: qsTr("Clear the playlist")
            standardButtons: Dialog.Yes | Dialog.Cancel

            Label {
                id: question
            }

            // The count as it is when asked, every time.
            onAboutToShow: question.text = qsTr("Remove all %1 files from the playlist?").arg(playlistModle.mediasCount())
            onAccepted: panel.removeAll()
        }
    }

    Native.FolderDialog {
        id: folderDialog

        title: qsTr("Please choose a Folder")
        currentFolder: global.lastFolder
        onAccepted: {
            Settings.setLastFolder(Utility.pathFromUrl(folder));
            global.lastFolder = Settings.lastFolder();
            panel.addFolder(folder);
        }
    }

    Rectangle {
        id: header

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 40
        color: Qt.rgba(0.1, 0.1, 0.1, 0.3)

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 10
            spacing: 10

            Label {
                id: title

                font.pointSize: 10
                color: "white"
                text: "Playlist (" + playlistModle.mediasCount() + ")"
            }

            Item { Layout.fillWidth: true }

            VPButton {
                id: folderButton

                Layout.preferredWidth: panel.iconSize
                Layout.preferredHeight: panel.iconSize
                image.source: "qrc:/icon/playlist_folder.png"
                iconButton.onClicked: folderDialog.open()
                ToolTip.text: qsTr("Add Folder")
                ToolTip.visible: iconButton.hovered
                ToolTip.delay: 600
            }

            VPButton {
                id: playOrderButton

                property string orderName

                Layout.preferredWidth: panel.iconSize
                Layout.preferredHeight: panel.iconSize
                iconButton.onClicked: {
                    var type = playlistModle.nextType(playlistModle.playType());
                    playlistModle.setPlayType(type);
                    panel.setPlayType(type);
                }
                ToolTip.text: qsTr("Play Order: %1").arg(orderName)
                ToolTip.visible: iconButton.hovered
                ToolTip.delay: 600
            }

            VPButton {
                id: clearButton

                Layout.preferredWidth: panel.iconSize
                Layout.preferredHeight: panel.iconSize
                image.source: "qrc:/icon/playlist_clear.png"
                iconButton.onClicked: panel.clearRows()
                ToolTip.text: playlistModle.selection.count > 0 ? qsTr("Remove Selected") : qsTr("Clear Playlist")
                ToolTip.visible: iconButton.hovered
                ToolTip.delay: 600
            }
        }
    }

    ListView {
        id: list

        // Checks and the Shift anchor are kept by the model, by file.
        property var selection: playlistModle.selection

        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: playlistModle
        currentIndex: playlistModle.currentIndex()
        boundsBehavior: Flickable.StopAtBounds
        // Shown and in the way only when the rows do not fit; the rows then
        // make room for it, so it never covers their delete buttons.
        ScrollBar.vertical: ScrollBar {
            id: scrollBar

            visible: size < 1.0
        }

        delegate: Rectangle {
            id: row

            required property int index
            required property string name
            required property bool isExist
            readonly property bool checked: list.selection.revision >= 0 && list.selection.isChecked(index)
            property int hoverIndex: -1
            property alias deleteButton: deleteButton
            readonly property bool isCurrent: index === ListView.view.currentIndex

            width: ListView.view.width - (scrollBar.visible ? scrollBar.width : 0)
            height: 28
            color: checked ? Qt.rgba(0.25, 0.25, 0.9, 1.0) : (hoverIndex === index ? Qt.rgba(1, 1, 1, 0.08) : "transparent")

            MouseArea {
                id: rowArea

                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                onEntered: row.hoverIndex = row.index
                onExited: row.hoverIndex = -1
                onClicked: (mouse) => {
                    if (mouse.x >= deleteButton.x) {
                        panel.deleteRow(row.index);
                    } else if (mouse.modifiers & Qt.ControlModifier) {
                        list.selection.toggle(row.index);
                    } else if (mouse.modifiers & Qt.ShiftModifier) {
                        list.selection.checkRange(row.index);
                    } else {
                        list.selection.checkOnly(row.index);
                    }
                }
                onDoubleClicked: (mouse) => {
                    if (mouse.x < deleteButton.x)
                        panel.rowDoubleClicked(row.index);
                }
            }

            Image {
                id: playingMark

                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                source: "qrc:/icon/playlist_play.png"
                visible: row.isCurrent
            }

            Text {
                id: nameText

                anchors.left: playingMark.right
                anchors.leftMargin: 4
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: row.name
                elide: Text.ElideMiddle
                font.pointSize: 9
                color: row.isCurrent ? Qt.rgba(248 / 255, 104 / 255, 8 / 255, 1.0)
                                     : (row.isExist ? "white" : "gray")
            }

            VPButton {
                id: deleteButton

                anchors.left: nameText.right
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                visible: row.hoverIndex === row.index
                image.source: "qrc:/icon/x.png"
                iconButton.focusPolicy: Qt.NoFocus
                iconButton.onClicked: panel.deleteRow(row.index)
            }
        }
    }

    Component.onCompleted: setPlayType(playlistModle.playType())
}
