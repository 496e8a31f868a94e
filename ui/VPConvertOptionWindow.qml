import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.platform 1.1 as Native
import VPModule 1.0

// Confirms the output name, folder and resolution of the chosen preset.
// The main window fills saveName, saveFolder and resolutions before showing
// it and starts the conversion on startConvert.
ApplicationWindow {
    id: window

    property string saveFolder: ""
    property string saveName: ""
    property var resolutions: []

    property alias nameInput: nameField.qt
    property alias folderLabel: folderLabel
    property alias folderButton: folderButton
    property alias folderDialog: folderDialog
    property alias options: options
    property alias editMetadataButton: editMetadata
    property alias convertButton: convert

    signal startConvert()

    // The folder chosen in the dialog, as a local path; an empty one changes nothing.
    function useFolder(url) {
        var path = Utility.pathFromUrl(url);
        if (path === "")
            return;
        folderLabel.text = path;
        Settings.setConvertSavePath(path);
    }

    title: qsTr("Output")
    width: 450
    height: 200
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Dialog

    Component.onCompleted: {
        x = Screen.width / 2 - width / 2;
        y = Screen.height / 2 - height / 2;
    }

    // Each showing starts from what the main window filled in, not from
    // what was typed or chosen for the previous conversion.
    onVisibleChanged: {
        if (!visible)
            return;
        nameField.qt.text = saveName;
        folderLabel.text = saveFolder;
        options.currentIndex = resolutions.length > 0 ? 0 : -1;
    }

    component Caption: Label {
        Layout.preferredWidth: 55
        horizontalAlignment: Text.AlignRight
    }

    ColumnLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        width: parent.width * 0.9
        spacing: 15

        RowLayout {
            Caption { text: qsTr("Name: ") }
            VPTextInput {
                id: nameField

                qt.text: window.saveName
            }
        }

        RowLayout {
            Caption { text: qsTr("Save to: ") }
            Rectangle {
                Layout.fillWidth: true
                height: 24
                color: "lightgrey"
                border.color: "grey"

                Label {
                    id: folderLabel

                    anchors.left: parent.left
                    anchors.right: folderButton.left
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    font.pointSize: 9
                    elide: Text.ElideMiddle
                    text: window.saveFolder
                }

                VPButton {
                    id: folderButton

                    anchors.right: parent.right
                    anchors.rightMargin: 2
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    image.source: "qrc:/icon/OutPutFolde.png"
                    iconButton.onClicked: folderDialog.open()
                }
            }
        }

        RowLayout {
            Caption { text: qsTr("Options: ") }
            ComboBox {
                id: options

                Layout.fillWidth: true
                Layout.preferredHeight: 26
                model: window.resolutions
            }
        }

        Item {
            Layout.preferredHeight: 1
        }

        RowLayout {
            Button {
                id: editMetadata

                Layout.preferredWidth: 100
                Layout.preferredHeight: 26
                text: qsTr("Edit Metadata")
                onClicked: {
                    // Filled with the file's tags when this window was.
                    var metadata = global.makeConvertMediaInfoWindow();
                    metadata.show();
                    metadata.raise();
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                id: convert

                Layout.preferredWidth: 100
                Layout.preferredHeight: 26
                text: qsTr("Convert")
                highlighted: true
                onClicked: {
                    convertController.setResolutionIndex(options.currentIndex);
                    convertController.setSaveFileName(nameField.qt.text);
                    window.startConvert();
                }
            }
        }
    }

    Native.FolderDialog {
        id: folderDialog

        currentFolder: "file://" + folderLabel.text.split("/").map(encodeURIComponent).join("/")
        onAccepted: window.useFolder(folder)
    }
}
