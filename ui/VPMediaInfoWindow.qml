import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Facts about the loaded file and a details form. The facts are read when
// the window is made and when a file is loaded (not on every resume, so the
// details typed stay), and cleared when it is unloaded, whether the window
// is shown or not.
ApplicationWindow {
    id: window

    property alias tabBar: tabBar
    property alias details: details
    readonly property var values: ({
        fileName: fileName, location: location, duration: duration, resolution: resolution,
        fps: fps, dataRate: dataRate, dataSize: dataSize, format: format
    })

    // The loaded file's facts; without one, empty.
    function fill(media) {
        var loaded = media && playController.hasMedia();
        fileName.text = loaded ? media.fileName() : "";
        location.text = loaded ? media.path() : "";
        duration.text = loaded ? playController.totalTime() : "";
        resolution.text = loaded ? media.resolution() : "";
        fps.text = loaded ? media.fps() : "";
        dataRate.text = loaded ? media.dataRate() : "";
        dataSize.text = loaded ? media.dataSize() : "";
        format.text = loaded ? media.format() : "";
        details.firstText = loaded ? media.fileName() : "";
    }

    title: qsTr("Media Info")
    width: 500
    height: 360
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Dialog

    Component.onCompleted: {
        x = Screen.width / 2 - width / 2;
        y = Screen.height / 2 - height / 2;
        fill(playController.playingMediaInfo());
    }

    Connections {
        target: playController

        function onMediaChanged() {
            window.fill(playController.playingMediaInfo());
        }
    }

    component Caption: Label {
        Layout.preferredWidth: 80
        Layout.alignment: Qt.AlignTop | Qt.AlignRight
        horizontalAlignment: Text.AlignRight
        color: "#c0000000"
    }

    component Value: Label {
        Layout.fillWidth: true
        elide: Text.ElideMiddle
    }

    header: TabBar {
        id: tabBar

        TabButton { text: qsTr("File"); width: Math.max(50, implicitWidth) }
        TabButton { text: qsTr("Details"); width: Math.max(50, implicitWidth) }
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: tabBar.currentIndex

        Item {
            GridLayout {
                anchors.centerIn: parent
                width: parent.width * 0.8
                columns: 2
                columnSpacing: 10
                rowSpacing: 15

                Caption { text: qsTr("File Name:") }
                Value { id: fileName }
                Caption { text: qsTr("Location:") }
                Value { id: location; Layout.preferredHeight: 20 }
                Caption { text: qsTr("Duration:") }
                Value { id: duration }
                Caption { text: qsTr("Resolution:") }
                Value { id: resolution }
                Caption { text: qsTr("FPS:") }
                Value { id: fps }
                Caption { text: qsTr("Data rate:") }
                Value { id: dataRate }
                Caption { text: qsTr("Data size:") }
                Value { id: dataSize }
                Caption { text: qsTr("Format:") }
                Value { id: format; elide: Text.ElideNone }
            }
        }

        Item {
            VPMetadataForm {
                id: details

                anchors.centerIn: parent
                width: parent.width - 20
                height: parent.height * 0.8
                firstCaption: qsTr("Name:")
            }
        }
    }
}
