import QtQuick 2.0
import QtQuick.Dialogs
import QtQuick.Controls
import Qt.labs.platform 1.0 as Native
import VPModule 1.0

// The dialogs and secondary windows shared by the main window, its menus
// and its play bar.
Item {
    id: global

    property alias aboutWindow: aboutWindow
    property alias mediaInfoWindow: mediaInfoWindow
    property alias convertMediaInfoWindow: convertMediaInfoWindow
    property alias fileDialog: fileDialog
    property alias subtitleDialog: subtitleDialog
    property alias subtitleErrorDialog: subtitleErrorDialog
    property alias closingAppWhileIsConverttingDialog: closingAppWhileIsConverttingDialog

    signal subtitleLoaded()

    // Copies the subtitle file into the subtitle cache and shows it.
    function loadSubtitle(url) {
        var cached = Utility.saveSubtitleFileToCache(url);
        if (playController.loadSubtitle(cached))
            subtitleLoaded();
        else
            subtitleErrorDialog.open();
    }

    visible: false

    VPAboutWindow { id: aboutWindow }
    VPMediaInfoWindow { id: mediaInfoWindow }
    VPConvertMediaInfoWindow { id: convertMediaInfoWindow }

    FileDialog {
        id: fileDialog

        title: qsTr("Please choose a file")
        onAccepted: mainWindow.playMediaWithURL(selectedFile)
    }

    FileDialog {
        id: subtitleDialog

        title: qsTr("Please choose a subtitle")
        nameFilters: [qsTr("Subtitles (*.srt *.ass)"), qsTr("All files (*)")]
        onAccepted: global.loadSubtitle(selectedFile)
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
