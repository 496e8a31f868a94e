import QtQuick
import QtQuick.Controls
import VPModule 1.0

ApplicationWindow {
    id: window

    property alias versionText: version
    property alias moreInfoButton: moreInfo

    title: qsTr("About")
    width: 380
    height: 270
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Dialog

    Component.onCompleted: {
        x = Screen.width / 2 - width / 2;
        y = Screen.height / 2 - height / 2;
    }

    Image {
        id: icon

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 10
        width: 90
        height: 90
        source: "qrc:/icon/AppIcon.png"
    }

    Label {
        id: name

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: icon.bottom
        anchors.topMargin: 20
        font.bold: true
        font.pointSize: 12
        text: qsTr("Tavrel Video Player")
    }

    Label {
        id: version

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: name.bottom
        anchors.topMargin: 20
        font.pointSize: 12
        text: qsTr("Version ") + Define.version()
    }

    Button {
        id: moreInfo

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: version.bottom
        anchors.topMargin: 10
        width: 100
        text: qsTr("More Info...")
        onClicked: Qt.openUrlExternally(Define.linkProduct())
    }

    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: moreInfo.bottom
        anchors.topMargin: 20
        font.pointSize: 8
        opacity: 0.7
        text: qsTr("Copyright © %1. All rights reserved.").arg(Define.organization())
    }
}
