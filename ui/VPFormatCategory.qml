import QtQml
import Qt.labs.platform 1.1 as Native
import "VPFormatPresets.js" as Presets

// The presets of one category of the Convert menu.
Native.Menu {
    id: category

    required property int categoryIndex

    signal selected(int categoryIndex, int formatIndex)

    title: Presets.categories[categoryIndex].title

    Instantiator {
        model: Presets.categories[category.categoryIndex].items

        delegate: VPMenuItem {
            text: modelData
            categoryIndex: category.categoryIndex
            formatIndex: index
            onTriggered: category.selected(categoryIndex, formatIndex)
        }
        onObjectAdded: (index, item) => category.insertItem(index, item)
        onObjectRemoved: (index, item) => category.removeItem(item)
    }
}
