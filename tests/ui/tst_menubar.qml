import QtQuick
import QtTest

// Run twice by ctest: on a plain X session (no session bus), where the
// window draws its menu bar, and with a global menu service, where the
// desktop shows the native one.
UiTestCase {
    name: "MenuBar"

    function test_theMenuBarSuitsTheDesktop() {
        createMainWindow();
        compare(window.nativeMenuBar, uiTest.registrarClaimed);
        if (window.nativeMenuBar) {
            verify(!window.windowMenuBar.item, "no menu bar in the window");
            compare(window.mainMenu.window, window);
            tryVerify(function () { return uiTest.globalMenuWindows() === 1; }, patience,
                      "the window gave its menu to the desktop");
            var menus = uiTest.globalMenu();
            compare(menus.map(function (menu) { return menu[0]; }),
                    ["_File", "_Convert", "_Playback", "_Window", "_Help"]);
            compare(menus[0][1].map(function (item) { return item[0]; }),
                    ["Open...", "Recent Files", "-", "Exit"]);
            compare(menus[1][1].map(function (item) { return item[0]; }),
                    ["General", "Apple Device", "Sumsung", "Huawei", "Xiaomi", "Vivo"]);
            compare(menus[1][1][4][1][11][0], "Mi MIX 2S");
            return;
        }
        var bar = window.windowMenuBar.item;
        verify(bar);
        verify(bar.visible);
        verify(bar.height > 0);
        var titles = [];
        for (var i = 0; i < bar.count; ++i)
            titles.push(bar.menuAt(i).title);
        compare(titles, ["&File", "&Convert", "&Playback", "&Window", "&Help"]);
        // The video starts below it.
        compare(window.videoQuickItem.mapToItem(null, 0, 0).y, bar.height);
    }

    function test_fullScreenPutsTheMenuBarAway() {
        createMainWindow();
        // The window's keys are the active window's.
        window.requestActivate();
        tryVerify(function () { return window.active; }, patience);
        keyClick(Qt.Key_Escape);
        compare(window.visibility, Window.Windowed, "esc in a window does nothing");

        window.fullScreenSlot();
        compare(window.visibility, Window.FullScreen);
        verify(window.playBar.toolBar.isFullScreen);
        // Detached; the desktop itself shows no panel over a full-screen
        // window.
        if (window.nativeMenuBar)
            compare(window.mainMenu.window, null);
        else
            tryVerify(function () { return !window.windowMenuBar.visible; }, patience);

        // Without a window manager nothing gives the full-screen window
        // the keyboard back.
        window.requestActivate();
        tryVerify(function () { return window.active; }, patience);
        keyClick(Qt.Key_Escape);
        compare(window.visibility, Window.Windowed);
        verify(!window.playBar.toolBar.isFullScreen);
        if (window.nativeMenuBar) {
            compare(window.mainMenu.window, window);
            tryVerify(function () { return uiTest.globalMenuWindows() === 1; }, patience);
        } else
            tryVerify(function () { return window.windowMenuBar.visible; }, patience);
    }

    function test_menusOpenFromTheKeyboard() {
        createMainWindow();
        if (window.nativeMenuBar)
            skip("the desktop's menu bar takes the keys");
        window.requestActivate();
        tryVerify(function () { return window.active; }, patience);
        var bar = window.windowMenuBar.item;
        // Alt and the underlined letter open a menu; the arrow keys walk it,
        // not the volume or the position.
        var volume = playController.getVolume();
        keyClick(Qt.Key_H, Qt.AltModifier);
        tryVerify(function () { return bar.menuAt(4).visible; }, patience, "Alt+H opens Help");
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Return);
        tryVerify(function () { return window.global.aboutWindow && window.global.aboutWindow.visible; }, patience,
                  "About was chosen");
        var about = window.global.aboutWindow;
        compare(playController.getVolume(), volume);
        about.close();
        window.requestActivate();
        tryVerify(function () { return window.active; }, patience);

        keyClick(Qt.Key_W, Qt.AltModifier);
        tryVerify(function () { return bar.menuAt(3).visible; }, patience, "Alt+W opens Window");
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Return);
        compare(window.visibility, Window.FullScreen, "Enter Full Screen was chosen");
        window.fullScreenSlot();
    }

    // A submenu that gets its items as it opens is walked by the keys as
    // any other: Right opens it on its first item.
    function test_submenusOpenFromTheKeyboard() {
        createMainWindow();
        if (window.nativeMenuBar)
            skip("the desktop's menu bar takes the keys");
        playFile("ui_clip_2s.mp4");
        playController.pause();
        window.requestActivate();
        tryVerify(function () { return window.active; }, patience);
        var bar = window.windowMenuBar.item;
        selected.target = window.mainMenu.formatMenu;
        selected.clear();
        keyClick(Qt.Key_C, Qt.AltModifier);
        tryVerify(function () { return bar.menuAt(1).visible; }, patience, "Alt+C opens Convert");
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Right);
        var general = bar.menuAt(1).itemAt(0).subMenu;
        tryVerify(function () { return general.visible; }, patience, "Right opens General");
        compare(general.count, 9);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Return);
        tryCompare(selected, "count", 1, patience);
        compare([selected.signalArguments[0][0], selected.signalArguments[0][1]], [0, 1], "MP4-HEVC was chosen");
        window.optionWindow.close();
    }

    // The in-window menus get their items as they first open, which kept
    // some eighty items out of the start; their keys work before that.
    function test_itemKeysWorkBeforeAnyMenuOpened() {
        createMainWindow();
        if (window.nativeMenuBar)
            skip("the desktop's menu bar takes the keys");
        var bar = window.windowMenuBar.item;
        var playback = bar.menuAt(2);
        compare(playback.title, "&Playback");
        compare(playback.count, 0, "no items before the menu first opens");
        playFile("ui_clip_2s.mp4");
        verify(playController.isPlaying());
        window.requestActivate();
        tryVerify(function () { return window.active; }, patience);
        keyClick(Qt.Key_S, Qt.ControlModifier);
        tryVerify(function () { return !playController.isPlaying(); }, patience, "Ctrl+S stopped playback");
        compare(playback.count, 0, "the key opened no menu");

        playback.open();
        tryVerify(function () { return playback.opened; }, patience);
        verify(playback.count > 0);
        var texts = [];
        for (var i = 0; i < playback.count; ++i)
            texts.push(playback.itemAt(i).text);
        verify(texts.indexOf("Stop") >= 0, texts);
        playback.close();
    }

    SignalSpy { id: selected; signalName: "selectFormat" }
}
