import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: mainWindow
    width: 1000
    height: 600
    minimumWidth: 650
    minimumHeight: 400
    visible: true
    color: "black"
    title: qsTr("Tavrel Video Player")
}
