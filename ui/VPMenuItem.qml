import Qt.labs.platform 1.1 as Native

// A native menu item that carries a conversion preset's position in the
// format catalogue, or the stream index of an audio or subtitle entry.
Native.MenuItem {
    property int categoryIndex: 0
    property int formatIndex: 0
    property int tag: 0
}
