import QtQuick
import QtQuick.Controls

// Metadata of a conversion's output, reached from the option window. The
// fields keep what was typed between showings.
ApplicationWindow {
    id: window

    property alias metaTitle: form.firstText
    property alias labelWidth: form.labelWidth
    property alias rowMargin: form.rowMargin
    property alias albumWidth: form.albumWidth
    property alias rightMargin: form.rightMargin
    property alias form: form

    title: qsTr("Media Info")
    width: 550
    height: 350
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Dialog

    VPMetadataForm {
        id: form

        anchors.centerIn: parent
        width: parent.width - 20
        height: parent.height * 0.8
        firstCaption: qsTr("Title:")
    }
}
