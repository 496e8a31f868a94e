import QtQuick
import QtTest
import VPModule 1.0

UiTestCase {
    name: "Menus"

    // The conversion presets as the catalogue numbers them.
    readonly property var presets: [
        ["General", ["MP4", "MP4-HEVC", "WEBM", "M4V", "MKV", "MOV", "AVI", "MP3", "M4A"]],
        ["Apple Device", ["iPhone 13, 13 mini, 13 Pro, 13 Pro Max", "iPhone 12, 12 mini, 12 Pro, 12 Pro Max",
                          "iPhone 11, 11 Pro, 11 Pro Max", "iPhone XS, XSMax", "iPhone XR", "iPhone X",
                          "iPhone 8, 8 Plus", "iPhone 7, 7 Plus", "iPhone 6s, 6s Plus, SE 2", "iPhone 6, 6 Plus",
                          "iPhone 5, 5C, 5S, SE", "iPad", "iPad Air", "iPad Mini", "iPad Pro", "iPad Generic"]],
        ["Sumsung", ["Galaxy Note20 5G/Galaxy Note 20(Ultra) 5G", "Galaxy S21/S21+/S21 Ultra 5G",
                     "Galaxy S20/S20+/S20 FE/S20 Ultra 5G", "Galaxy S10/S10+/S10 Lite/S10e",
                     "Galaxy Z Fold3/Galaxy Z Fold3 5G", "Galaxy Z Fold2 5G", "Galaxy Z Flip3/Z Flip3 5G",
                     "Galaxy Z Flip/Z Flip 5G", "Galaxy A21/A51/A51 5G/A52 5G/A71/ 5G", "Galaxy Note 9",
                     "Galaxy S9, S9+", "Galaxy Note 8", "Galaxy S8, S8+", "Galaxy Note 7", "Galaxy S7",
                     "Galaxy Note 6, Note 5, Note 4", "Galaxy S6, S5, S4", "Galaxy A9 Star", "Galaxy A9 Star Lite",
                     "Galaxy Premium Care"]],
        ["Huawei", ["Mate 40 Pro/Mate 40 Pro+/Mate 40E", "P50/P50 Pro",
                    "P40/P40 Pro/P40 Pro+/P40 Lite/P40 Lite E/P40 Lite 5G", "Mate Xs/Mate X2", "nova 5T",
                    "P30/P30 Pro/P30 Pro New Edition/P30 Lite/P30 Lite New Edition", "P smart 2021",
                    "P smart 2020", "P smart Pro", "P smart 2019", "Y6p/Y5p/Y6s/Y7 2019/Y6 2019/Y5 2019"]],
        ["Xiaomi", ["Xiaomi 11T Lite 5G NE/Xiaomi 11T/Xiaomi 11T Pro", "Mi 11/Mi 11 Lite/Mi 11 Lite 5G/Mi 11 Ultra",
                    "Mi 10T/10T Pro/10T Lite/10 Lite/10/10 Pro", "Mi Note 10/Note 10 Lite", "Mi MIX Alpha",
                    "Mi 9/9 Lite/9T/9T Pro/9 SE", "Mi 8/8 Lite/8 Pro", "Mi MIX 3/MIX 3 5G", "Mi A3",
                    "Mi A2/A2 Lite", "Mi MAX 3", "Mi MIX 2S"]],
        ["Vivo", ["NEX/NEX 3/NEX 3 5G/NEX Dual Display", "X70/X70 Pro/X70 Pro+", "X60/X60 Pro/X60 Pro+/X60t Pro+",
                  "T1/T1X", "X50/X50 Pro/X50 Lite", "X21", "V20/V20 SE/V20 Pro", "V19", "V17/V17 Pro", "s10/s10e",
                  "Y11/Y12/Y17/Y19/Y20/Y30/Y50/Y51/Y52/Y53/Y71t/Y91C/Y93/Y95"]]
    ]

    SignalSpy { id: selected; signalName: "selectFormat" }

    // The in-window menu bar; null where the desktop shows the menus.
    function windowBar() { return window.windowMenuBar.item; }

    function windowMenu(title) {
        var bar = windowBar();
        for (var i = 0; i < bar.count; ++i) {
            if (bar.menuAt(i).title === title)
                return bar.menuAt(i);
        }
        fail("no menu " + title + " in the window");
    }

    // Opens and closes an in-window menu, as a look into it does: the
    // submenus in it get their items as it opens.
    function openWindowMenu(title) {
        var menu = windowMenu(title);
        menu.open();
        tryVerify(function () { return menu.opened; }, patience);
        menu.close();
        tryVerify(function () { return !menu.visible; }, patience);
        return menu;
    }

    function windowItem(menu, text) {
        for (var i = 0; i < menu.count; ++i) {
            var item = menu.itemAt(i);
            if (item && item.text === text)
                return item;
        }
        fail("no item " + text + " in the window's " + menu.title);
    }

    function windowBarItem(title) {
        var bar = windowBar();
        for (var i = 0; i < bar.count; ++i) {
            if (bar.menuAt(i).title === title)
                return bar.itemAt(i);
        }
        fail("no menu bar entry " + title);
    }

    // Presets of a Convert menu as [category title, [[text, category, format] ...]],
    // read by choosing every item; `menus` and `items` read either kind of menu.
    function choosePresets(convertMenu, menus, items, trigger) {
        var found = [];
        var categories = menus(convertMenu);
        for (var c = 0; c < categories.length; ++c) {
            var chosen = [];
            var entries = items(categories[c]);
            for (var f = 0; f < entries.length; ++f) {
                selected.clear();
                trigger(entries[f]);
                // In-window items run their command once the menu closed.
                tryCompare(selected, "count", 1, patience, entries[f].text);
                chosen.push([entries[f].text, selected.signalArguments[0][0], selected.signalArguments[0][1]]);
            }
            found.push([categories[c].title, chosen]);
        }
        return found;
    }

    function expectedPresets() {
        return presets.map(function (category, c) {
            return [category[0], category[1].map(function (text, f) { return [text, c, f]; })];
        });
    }

    // A list property as an array.
    function toArray(list) {
        var array = [];
        for (var i = 0; i < list.length; ++i)
            array.push(list[i]);
        return array;
    }

    function nativeSubmenus(menu) {
        return toArray(menu.items).map(function (item) { return item.subMenu; });
    }

    function test_convertMenusCarryTheCatalogueIndices() {
        createMainWindow();
        var nativeItems = function (menu) { return toArray(menu.items); };
        var trigger = function (item) { item.triggered(); };
        var total = 0;
        presets.forEach(function (category) { total += category[1].length; });
        compare(total, 79);

        selected.target = window.mainMenu.formatMenu;
        compare(window.mainMenu.formatMenu.title, "&Convert");
        compare(choosePresets(window.mainMenu.formatMenu, nativeSubmenus, nativeItems, trigger), expectedPresets());

        selected.target = window.playBar.formatMenu;
        compare(choosePresets(window.playBar.formatMenu, nativeSubmenus, nativeItems, trigger), expectedPresets());

        if (window.nativeMenuBar)
            return;
        // The in-window Convert menu reports through the same signal.
        selected.target = window.mainMenu.formatMenu;
        var windowSubmenus = function (menu) {
            var menus = [];
            for (var i = 0; i < menu.count; ++i)
                menus.push(menu.itemAt(i).subMenu);
            return menus;
        };
        var windowItems = function (menu) {
            var list = [];
            for (var i = 0; i < menu.count; ++i)
                list.push(menu.itemAt(i));
            return list;
        };
        var convertMenu = windowMenu("&Convert");
        compare(convertMenu.count, 0, "no presets until the Convert menu opens");
        openWindowMenu("&Convert");
        compare(choosePresets(convertMenu, windowSubmenus, windowItems, trigger), expectedPresets());
    }

    function test_choosingAPresetOpensTheOptionWindow_data() {
        return [
            { tag: "Mi MIX 2S", category: 4, format: 11 },
            { tag: "Mate 40 Pro/Mate 40 Pro+/Mate 40E", category: 3, format: 0 },
            { tag: "NEX/NEX 3/NEX 3 5G/NEX Dual Display", category: 5, format: 0 }
        ];
    }

    function test_choosingAPresetOpensTheOptionWindow(data) {
        createMainWindow();
        playFile("ui_clip_2s.mp4");
        var category = nativeSubmenus(window.mainMenu.formatMenu)[data.category];
        var item = nativeItem(category, data.tag);
        selected.target = window.mainMenu.formatMenu;
        selected.clear();
        item.triggered();
        compare([selected.signalArguments[0][0], selected.signalArguments[0][1]], [data.category, data.format]);
        var options = window.optionWindow;
        tryVerify(function () { return options.visible; }, patience);
        compare(options.saveName, "ui_clip_2s");
        compare(options.resolutions, convertController.resolutions());
        verify(options.resolutions.length > 1, "a device preset offers sizes");
        compare(window.shouldConvertMediaIndex, 0);
        options.close();
    }

    function test_itemsNeedingMediaWaitForPlayback_data() {
        return [
            { tag: "Play", menu: "&Playback", needsMedia: true },
            { tag: "Stop", menu: "&Playback", needsMedia: true },
            { tag: "Step Forward", menu: "&Playback", needsMedia: true },
            { tag: "Step Backward", menu: "&Playback", needsMedia: true },
            { tag: "Next Frame", menu: "&Playback", needsMedia: true },
            { tag: "Previous Frame", menu: "&Playback", needsMedia: true },
            { tag: "Rotate", menu: "&Playback", needsMedia: true },
            { tag: "Take Snapshot", menu: "&Playback", needsMedia: true },
            { tag: "Volume+", menu: "&Playback", needsMedia: false },
            { tag: "Volume-", menu: "&Playback", needsMedia: false },
            { tag: "Show Snapshot in Explore", menu: "&Playback", needsMedia: false },
            { tag: "Open...", menu: "&File", needsMedia: false },
            { tag: "Exit", menu: "&File", needsMedia: false },
            { tag: "Show Media Info", menu: "&Window", needsMedia: false },
            { tag: "Enter Full Screen", menu: "&Window", needsMedia: false },
            { tag: "About Tavrel Video Player", menu: "&Help", needsMedia: false },
            { tag: "Version Checking", menu: "&Help", needsMedia: false }
        ];
    }

    function test_itemsNeedingMediaWaitForPlayback(data) {
        createMainWindow();
        var nativeEntry = nativeItem(nativeMenu(data.menu), data.tag);
        var inWindow = window.nativeMenuBar ? null : windowItem(openWindowMenu(data.menu), data.tag);
        compare(nativeEntry.enabled, !data.needsMedia, "native, before playback");
        if (inWindow)
            compare(inWindow.enabled, !data.needsMedia, "in the window, before playback");
        playFile("ui_clip_2s.mp4");
        verify(nativeEntry.enabled, "native, while playing");
        if (inWindow)
            verify(inWindow.enabled, "in the window, while playing");
    }

    function test_convertMenuWaitsForPlayback() {
        createMainWindow();
        verify(!window.mainMenu.formatMenu.enabled);
        if (!window.nativeMenuBar)
            verify(!windowBarItem("&Convert").enabled);
        playFile("ui_clip_2s.mp4");
        verify(window.mainMenu.formatMenu.enabled);
        if (!window.nativeMenuBar)
            verify(windowBarItem("&Convert").enabled);
    }

    function test_deinterlaceMenuSetsTheModeAndShowsIt_data() {
        return [
            { tag: "On", mode: 1, title: "Deinterlace: On" },
            { tag: "Off", mode: 2, title: "Deinterlace: Off" },
            { tag: "Auto", mode: 0, title: "Deinterlace: Auto" }
        ];
    }

    function test_deinterlaceMenuSetsTheModeAndShowsIt(data) {
        createMainWindow();
        // Another mode first, so that every choice changes it.
        playController.deinterlaceMode = (data.mode + 1) % 3;
        var menu = nativeMenu("&Playback");
        var entry = toArray(menu.items).filter(function (item) {
            return item.subMenu && item.text.indexOf("Deinterlace: ") === 0;
        })[0];
        verify(entry, "a Deinterlace submenu");
        verify(entry.enabled, "usable before playback");
        nativeItem(entry.subMenu, data.tag).triggered();
        compare(playController.deinterlaceMode, data.mode);
        compare(entry.subMenu.title, data.title);
        if (window.nativeMenuBar)
            return;
        // The in-window menu shows the same title and sets the same mode.
        var windowEntry = windowItem(openWindowMenu("&Playback"), data.title);
        playController.deinterlaceMode = (data.mode + 1) % 3;
        verify(windowEntry.subMenu.title !== data.title);
        // The command runs once the menus have closed.
        windowItem(windowEntry.subMenu, data.tag).triggered();
        tryCompare(playController, "deinterlaceMode", data.mode);
        compare(windowEntry.subMenu.title, data.title);
    }

    function test_volumeWorksBeforePlayback() {
        createMainWindow();
        nativeItem(nativeMenu("&Playback"), "Volume+").triggered();
        fuzzyCompare(playController.getVolume(), 1.1, 1e-9);
        if (!window.nativeMenuBar) {
            var playback = openWindowMenu("&Playback");
            windowItem(playback, "Volume-").triggered();
            windowItem(playback, "Volume-").triggered();
            tryVerify(function () { return Math.abs(playController.getVolume() - 0.9) < 1e-9; }, patience);
        }
    }

    // The recent-files submenu: the files in it, then a separator and the
    // clear command.
    function recentEntries(submenu) {
        var texts = [];
        for (var i = 0; i < submenu.items.length; ++i)
            texts.push(submenu.items[i].separator ? "-" : submenu.items[i].text);
        return texts;
    }

    function windowRecentEntries(submenu) {
        var texts = [];
        for (var i = 0; i < submenu.count; ++i)
            texts.push(submenu.itemAt(i).text === undefined ? "-" : submenu.itemAt(i).text);
        return texts;
    }

    function test_recentFiles() {
        createMainWindow();
        var recent = nativeItem(nativeMenu("&File"), "Recent Files");
        var windowRecent = window.nativeMenuBar ? null : windowItem(openWindowMenu("&File"), "Recent Files");
        compare(recentEntries(recent.subMenu), ["-", "Clear Recent Files"]);
        verify(!recent.subMenu.enabled, "disabled while empty");
        if (windowRecent) {
            compare(windowRecentEntries(windowRecent.subMenu), ["-", "Clear Recent Files"]);
            verify(!windowRecent.enabled);
        }

        var first = uiTest.copyFixture("ui_clip_2s.mp4", "first.mp4");
        var second = uiTest.copyFixture("ui_clip_2s.mp4", "second.mp4");
        window.playMediaWithURL(first);
        window.playMediaWithURL(second);
        compare(recentEntries(recent.subMenu), ["second.mp4", "first.mp4", "-", "Clear Recent Files"]);
        verify(recent.subMenu.enabled);
        if (windowRecent) {
            compare(windowRecentEntries(windowRecent.subMenu),
                    ["second.mp4", "first.mp4", "-", "Clear Recent Files"]);
            verify(windowRecent.enabled);
        }

        // A recent file that left the playlist comes back to it and plays.
        playlistModle.clear();
        window.playlist.reloadPlaylist();
        started.clear();
        recent.subMenu.items[1].triggered();
        started.wait(patience);
        compare(playController.playingMediaInfo().fileName(), "first.mp4");
        compare(playlistModle.mediasCount(), 1);
        compare(playlistModle.currentIndex(), 0);
        compare(window.playlist.title.text, "Playlist (1)");
        compare(recentEntries(recent.subMenu), ["first.mp4", "second.mp4", "-", "Clear Recent Files"]);

        nativeItem(recent.subMenu, "Clear Recent Files").triggered();
        compare(recentEntries(recent.subMenu), ["-", "Clear Recent Files"]);
        compare(recentlyModle.mediasCount(), 0);
        verify(!recent.subMenu.enabled);
        if (windowRecent) {
            compare(windowRecentEntries(windowRecent.subMenu), ["-", "Clear Recent Files"]);
            verify(!windowRecent.enabled);
        }
    }

    function test_inWindowRecentEntryPlays() {
        createMainWindow();
        if (window.nativeMenuBar)
            skip("the desktop shows the menus");
        window.playMediaWithURL(uiTest.copyFixture("ui_clip_2s.mp4", "one.mp4"));
        window.playMediaWithURL(uiTest.copyFixture("ui_clip_2s.mp4", "two.mp4"));
        var fileMenu = windowMenu("&File");
        fileMenu.open();
        tryVerify(function () { return fileMenu.opened; }, patience);
        var submenu = windowItem(fileMenu, "Recent Files").subMenu;
        submenu.open();
        tryVerify(function () { return submenu.opened; }, patience);
        compare(windowRecentEntries(submenu), ["two.mp4", "one.mp4", "-", "Clear Recent Files"]);
        started.clear();
        submenu.itemAt(1).triggered();
        // The menus close after the pick, before the list is reordered.
        tryVerify(function () { return !submenu.visible && !fileMenu.visible; }, patience);
        verify(!window.windowMenuBar.item.menuOpen);
        started.wait(patience);
        compare(playController.playingMediaInfo().fileName(), "one.mp4");
        compare(windowRecentEntries(submenu), ["one.mp4", "two.mp4", "-", "Clear Recent Files"]);
    }
}
