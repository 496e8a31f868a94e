import Qt.labs.platform 1.1 as Native

// The Convert menu: one submenu per preset category. Choosing a preset
// reports its place in the format catalogue.
Native.Menu {
    id: formatMenu

    signal selectFormat(int categoryIndex, int formatIndex)

    title: qsTr("&Convert")

    // Declared, not generated: a submenu made on the fly cannot join a
    // desktop's global menu.
    VPFormatCategory { categoryIndex: 0; onSelected: (c, f) => formatMenu.selectFormat(c, f) }
    VPFormatCategory { categoryIndex: 1; onSelected: (c, f) => formatMenu.selectFormat(c, f) }
    VPFormatCategory { categoryIndex: 2; onSelected: (c, f) => formatMenu.selectFormat(c, f) }
    VPFormatCategory { categoryIndex: 3; onSelected: (c, f) => formatMenu.selectFormat(c, f) }
    VPFormatCategory { categoryIndex: 4; onSelected: (c, f) => formatMenu.selectFormat(c, f) }
    VPFormatCategory { categoryIndex: 5; onSelected: (c, f) => formatMenu.selectFormat(c, f) }
}
