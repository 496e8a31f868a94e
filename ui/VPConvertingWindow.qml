import QtQuick
import QtQuick.Controls
import VPModule 1.0

// Follows the running conversion: "none" until one starts, then
// "convertting", and at the end "success", "cancel" or "failure". Only a
// success reads 100 %; a failure shows its reason instead of a percentage.
ApplicationWindow {
    id: window

    property string status: "none"
    property string fileName: ""
    // Whether the main window shows it again after leaving full screen.
    property bool isShow: false

    property alias progress: progress
    property alias progressText: progressText
    property alias showInFinderButton: showInFinder
    property alias cancelButton: cancel
    property alias outcomeText: outcome
    property alias reasonText: reason

    // A new conversion of fileName: nothing of the last one stays.
    function begin(name) {
        status = "none";
        fileName = name;
        progress.value = 0;
        showInFinder.visible = false;
        reason.text = "";
        cancel.text = qsTr("Cancel");
    }

    // The whole percent done: 0.996 reads 99, never rounded up to a 100
    // that has not happened. The small allowance keeps a fraction such as
    // 0.29, whose product with 100 falls just short of 29, at 29.
    function percentText(value) {
        return Math.floor(value * 100 + 1e-9) + qsTr("% converted");
    }

    title: qsTr("Output")
    width: 450
    height: 320
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Dialog

    Component.onCompleted: {
        x = Screen.width / 2 - width / 2;
        y = Screen.height / 2 - height / 2;
    }

    onClosing: {
        if (convertController.isConvertting())
            convertController.stop();
        isShow = false;
    }

    VPCircularProgress {
        id: progress

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 12
        lineWidth: 10
        size: 250
        secondaryColor: "#e0e0e0"
        primaryColor: "#29b6f6"
        value: 0

        Column {
            anchors.centerIn: parent
            spacing: 10

            Label {
                id: name

                anchors.horizontalCenter: parent.horizontalCenter
                width: progress.size - 24 - 2 * progress.lineWidth - 16
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                font.pointSize: 20
                color: progress.primaryColor
                text: window.fileName
            }

            Label {
                id: progressText

                anchors.horizontalCenter: parent.horizontalCenter
                color: progress.primaryColor
                visible: window.status !== "failure" && window.status !== "cancel"
                text: window.percentText(progress.value)
            }

            Label {
                id: outcome

                anchors.horizontalCenter: parent.horizontalCenter
                color: window.status === "failure" ? "#ef5350" : "#bdbdbd"
                visible: text.length > 0
                text: window.status === "success" ? qsTr("Done")
                    : window.status === "cancel" ? qsTr("Cancelled")
                    : window.status === "failure" ? qsTr("Conversion failed") : ""
            }

            Label {
                id: reason

                anchors.horizontalCenter: parent.horizontalCenter
                width: progress.size - 2 * progress.lineWidth - 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font.pointSize: 8
                color: "#ef5350"
                visible: window.status === "failure" && text.length > 0
            }
        }
    }

    Button {
        id: showInFinder

        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: 100
        visible: false
        text: qsTr("Show in Finder")
        onClicked: Utility.showFile(Settings.convertSavePath())
    }

    Button {
        id: cancel

        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: 100
        text: qsTr("Cancel")
        onClicked: {
            if (convertController.isConvertting())
                convertController.stop();
            window.close();
            window.isShow = false;
        }
    }

    Connections {
        target: convertController

        function onConvertStarted() {
            window.status = "convertting";
            showInFinder.visible = false;
            progress.value = 0;
            cancel.text = qsTr("Cancel");
        }
        function onConvertProgressChanged(percent) {
            progress.value = percent;
        }
        function onConvertEnded(ret) {
            if (ret === 0) {
                window.status = "success";
                // The name it got at the end, when another file took the
                // planned one meanwhile.
                window.fileName = convertController.outputFileName();
                showInFinder.visible = true;
            } else if (ret === 1) {
                window.status = "cancel";
            } else if (ret === 2) {
                window.status = "failure";
                reason.text = convertController.failureReason();
            }
            cancel.text = qsTr("OK");
        }
    }
}
