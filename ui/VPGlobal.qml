import QtQuick 2.0
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.platform 1.0 as Native
import VPModule 1.0

// The dialogs and secondary windows shared by the main window, its menus
// and its play bar.
Item {
    id: global

    // Made on first use by the make functions below, null until then.
    property alias aboutWindow: aboutLoader.item
    property alias mediaInfoWindow: mediaInfoLoader.item
    property alias convertMediaInfoWindow: convertMediaInfoLoader.item
    property alias fileDialog: fileDialog
    property alias subtitleDialog: subtitleDialog
    property alias subtitleErrorDialog: subtitleErrorDialog
    property alias closingAppWhileIsConverttingDialog: closingAppWhileIsConverttingDialog
    property alias opener: opener
    property alias cannotOpenDialog: cannotOpenDialog
    // The folder the file dialogs start in: the last one a file came from.
    property url lastFolder: Settings.lastFolder()

    signal subtitleLoaded()

    // Copies the subtitle file into the subtitle cache and shows it.
    function loadSubtitle(url) {
        var cached = Utility.saveSubtitleFileToCache(url);
        if (playController.loadSubtitle(cached))
            subtitleLoaded();
        else
            subtitleErrorDialog.open();
    }

    function makeAboutWindow() {
        return aboutLoader.make();
    }

    function makeMediaInfoWindow() {
        return mediaInfoLoader.make();
    }

    function makeConvertMediaInfoWindow() {
        return convertMediaInfoLoader.make();
    }

    // Remembers the folder of a chosen file for the next dialog.
    function rememberFolder(file) {
        var path = Utility.pathFromUrl(file);
        var folder = path.substring(0, path.lastIndexOf("/"));
        if (folder.length === 0)
            return;
        Settings.setLastFolder(folder);
        lastFolder = Settings.lastFolder();
    }

    visible: false

    ExternalOpener {
        id: opener

        onFailed: (address) => {
            cannotOpenDialog.address = address;
            cannotOpenDialog.open();
        }
    }

    // Says that a page or folder could not be opened, with its address to
    // copy.
    Dialog {
        id: cannotOpenDialog

        property string address

        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 520)
        modal: true
        title: qsTr("Nothing could open this")
        standardButtons: Dialog.Close

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8

            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("No browser or file manager could be started. Copy the address and open it yourself:")
            }
            RowLayout {
                Layout.fillWidth: true

                TextField {
                    id: addressField

                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    text: cannotOpenDialog.address
                }
                Button {
                    text: qsTr("Copy")
                    onClicked: {
                        addressField.selectAll();
                        addressField.copy();
                    }
                }
            }
        }
    }

    VPWindowLoader {
        id: aboutLoader

        sourceComponent: VPAboutWindow {}
    }
    VPWindowLoader {
        id: mediaInfoLoader

        sourceComponent: VPMediaInfoWindow {}
    }
    VPWindowLoader {
        id: convertMediaInfoLoader

        sourceComponent: VPConvertMediaInfoWindow {}
    }

    // The desktop's own file dialogs (or Qt's, which take a typed path),
    // starting where the last file came from, showing media files first.
    Native.FileDialog {
        id: fileDialog

        title: qsTr("Please choose a file")
        folder: global.lastFolder
        nameFilters: [Utility.mediaNameFilter(), qsTr("All Files (*)")]
        onAccepted: {
            global.rememberFolder(file);
            mainWindow.playMediaWithURL(file);
        }
    }

    Native.FileDialog {
        id: subtitleDialog

        title: qsTr("Please choose a subtitle")
        folder: global.lastFolder
        nameFilters: [qsTr("Subtitles (*.srt *.ass *.SRT *.ASS)"), qsTr("All Files (*)")]
        onAccepted: {
            global.rememberFolder(file);
            global.loadSubtitle(file);
        }
    }

    Native.MessageDialog {
        id: subtitleErrorDialog

        text: qsTr("Subtitle file error, unable to load.")
        buttons: Native.MessageDialog.Ok
    }

    Native.MessageDialog {
        id: closingAppWhileIsConverttingDialog

        text: qsTr("A video is in the process of convertsion, are you sure to exit now?")
        buttons: Native.MessageDialog.Cancel | Native.MessageDialog.Ok
        onOkClicked: Qt.exit(0)
        onCancelClicked: console.log("onNoClicked")
    }
}
