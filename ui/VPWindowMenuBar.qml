import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The menu bar drawn inside the main window, for desktops without a global
// menu. It shows the menus of `source` (the main window's VPMenu) item for
// item, with their texts, keys and enabled states, and choosing an item
// runs that menu item. A menu gets its items when it first opens, and its
// submenus with them, so that they are there as the keys or the pointer
// reach them: made at start, the items (the Convert presets alone are some
// eighty) held back the window's first picture. The items' keys work from
// the start all the same, through shortcuts of their own.
MenuBar {
    id: bar

    required property var source
    // Whether one of its menus is open: the window's own keys then leave
    // the arrow keys to the menu.
    readonly property bool menuOpen: openMenus > 0
    property int openMenus: 0
    // Menus whose items changed while a menu was open: rebuilt once all are
    // closed, so that nothing moves or goes away under the pointer.
    property var pendingRefills: []
    // One shortcut per item of `source` that has a key, in any menu.
    property var itemKeys: []

    onOpenMenusChanged: {
        if (openMenus > 0)
            return;
        var menus = pendingRefills;
        pendingRefills = [];
        menus.forEach(refill);
    }

    // A menu as wide as its widest item.
    component FittingMenu: Menu {
        id: fittingMenu

        property var source
        // Follows the source menu's items (see mirror()).
        property var refresher: null
        // Whether it holds its items (made as it first opens).
        property bool filled: false

        title: source.title
        enabled: source.enabled
        width: {
            var widest = 160;
            for (var i = 0; i < count; ++i) {
                var item = itemAt(i);
                if (item)
                    widest = Math.max(widest, item.implicitWidth);
            }
            return widest + leftPadding + rightPadding;
        }

        onAboutToShow: bar.fillForShowing(fittingMenu)
        onOpened: bar.openMenus += 1
        onClosed: bar.openMenus -= 1
    }

    // One native menu item, with its key shown at the right.
    component CommandItem: MenuItem {
        id: item

        property var source
        readonly property string keyText: keyName(source.keyHint || source.shortcut)

        text: source.text
        enabled: source.enabled
        checkable: source.checkable
        checked: source.checked
        // The menus close first; then the command runs (it may change the
        // menus, as opening a recent file reorders them).
        onTriggered: {
            bar.closeMenus();
            Qt.callLater(function () { item.source.triggered(); });
        }

        contentItem: RowLayout {
            spacing: 24

            Label {
                Layout.fillWidth: true
                leftPadding: item.checkable && !item.mirrored ? item.indicator.width + item.spacing : 0
                text: item.text
                elide: Text.ElideRight
                color: item.highlighted ? item.palette.highlightedText : item.palette.text
            }
            Label {
                visible: item.keyText.length > 0
                text: item.keyText
                color: item.highlighted ? item.palette.highlightedText : item.palette.text
                opacity: 0.7
            }
        }
    }

    // A key sequence as a menu shows it: "Ctrl+s" reads "Ctrl+S".
    function keyName(sequence) {
        if (!sequence)
            return "";
        return String(sequence).split("+").map(function (part) {
            return part.length === 1 ? part.toUpperCase() : part.charAt(0).toUpperCase() + part.slice(1);
        }).join("+");
    }

    // The source items that have a key, in the menu and the menus inside it.
    function keyedItems(sourceMenu, found) {
        for (var i = 0; i < sourceMenu.items.length; ++i) {
            var sourceItem = sourceMenu.items[i];
            if (sourceItem.subMenu)
                keyedItems(sourceItem.subMenu, found);
            else if (!sourceItem.separator && String(sourceItem.shortcut || "").length > 0)
                found.push(sourceItem);
        }
        return found;
    }

    // Without a desktop menu nothing else hears the items' keys.
    function makeItemKeys() {
        itemKeys.forEach(function (key) { key.destroy(); });
        var found = [];
        for (var i = 0; i < source.menus.length; ++i)
            keyedItems(source.menus[i], found);
        itemKeys = found.map(function (sourceItem) {
            return keyComponent.createObject(bar, { source: sourceItem });
        });
    }

    // An empty menu; see fillForShowing().
    function mirror(sourceMenu) {
        // Items and menus belong to the bar (the menu they go into is no item).
        var menu = menuComponent.createObject(bar, { source: sourceMenu });
        // The recent files come and go.
        menu.refresher = function () {
            requestRefill(menu);
            // Once for a burst of changes (a list reloads item by item).
            Qt.callLater(makeItemKeys);
        };
        sourceMenu.itemsChanged.connect(menu.refresher);
        return menu;
    }

    function requestRefill(menu) {
        if (!menuOpen)
            refill(menu);
        else if (pendingRefills.indexOf(menu) < 0)
            pendingRefills.push(menu);
    }

    // Ends a mirrored menu and the menus inside it.
    function retire(menu) {
        menu.source.itemsChanged.disconnect(menu.refresher);
        for (var i = 0; i < menu.count; ++i) {
            var item = menu.itemAt(i);
            if (item && item.subMenu)
                retire(item.subMenu);
        }
        var pending = pendingRefills.indexOf(menu);
        if (pending >= 0)
            pendingRefills.splice(pending, 1);
        menu.destroy();
    }

    function fill(menu, sourceMenu) {
        for (var i = 0; i < sourceMenu.items.length; ++i) {
            var sourceItem = sourceMenu.items[i];
            if (sourceItem.separator)
                menu.addItem(separatorComponent.createObject(bar));
            else if (sourceItem.subMenu)
                menu.addMenu(mirror(sourceItem.subMenu));
            else
                menu.addItem(itemComponent.createObject(bar, { source: sourceItem }));
        }
        menu.filled = true;
    }

    // A menu about to open gets its items, and its submenus theirs.
    function fillForShowing(menu) {
        if (!menu.filled)
            fill(menu, menu.source);
        for (var i = 0; i < menu.count; ++i) {
            var item = menu.itemAt(i);
            if (item && item.subMenu && !item.subMenu.filled)
                fill(item.subMenu, item.subMenu.source);
        }
    }

    function closeMenus() {
        for (var i = 0; i < count; ++i)
            menuAt(i).dismiss();
    }

    function refill(menu) {
        // Unfilled, it reads the items when they are needed.
        if (!menu.filled)
            return;
        while (menu.count > 0) {
            var item = menu.takeItem(0);
            if (item.subMenu)
                retire(item.subMenu);
            item.destroy();
        }
        fill(menu, menu.source);
    }

    property Component menuComponent: Component { FittingMenu {} }
    property Component itemComponent: Component { CommandItem {} }
    property Component separatorComponent: Component { MenuSeparator {} }
    property Component keyComponent: Component {
        Shortcut {
            property var source

            sequence: source.shortcut || ""
            enabled: source.enabled
            context: Qt.ApplicationShortcut
            onActivated: source.triggered()
        }
    }

    Component.onCompleted: {
        for (var i = 0; i < source.menus.length; ++i) {
            var sourceMenu = source.menus[i];
            addMenu(mirror(sourceMenu));
            // An entry of the bar does not follow its menu's enabled state.
            var entry = itemAt(count - 1);
            entry.enabled = Qt.binding(function (menu) {
                return function () { return menu.enabled; };
            }(sourceMenu));
        }
        makeItemKeys();
    }
}
