import QtQuick
import QtTest
import VPModule 1.0
import VPPlaylistModle 1.0

// A test case over a fresh main window of the program. Every test function
// starts from an unloaded player and empty lists.
TestCase {
    id: testCase

    property var window: null
    readonly property string mainDocument: "qrc:/TavrelVideoPlayer/main.qml"
    // Long enough for the slowest build (sanitizers, software OpenGL); a
    // wait only ends this early when something is broken.
    readonly property int patience: 60000

    property alias started: startedSpy
    property alias ended: endedSpy
    property alias progressed: progressSpy

    when: windowShown

    SignalSpy { id: startedSpy; target: playController; signalName: "playStarted" }
    SignalSpy { id: endedSpy; target: playController; signalName: "playEnded" }
    SignalSpy { id: progressSpy; target: playController; signalName: "progressChanged" }

    function resetState() {
        playController.loadMedia(null, false);
        playController.rotateReset();
        playController.setVolume(1.0);
        playlistModle.clear();
        playlistModle.setCurrentIndex(-1);
        playlistModle.setPlayType(VPPlaylistModle.Sequence);
        recentlyModle.clear();
        startedSpy.clear();
        endedSpy.clear();
        progressSpy.clear();
    }

    function createMainWindow() {
        // The previous test's window must be gone: two windows would hold
        // the same application keys, and neither would get them.
        wait(0);
        resetState();
        var component = Qt.createComponent(mainDocument);
        verify(component.status === Component.Ready, component.errorString());
        window = createTemporaryObject(component, null);
        verify(window, "the main window");
        tryVerify(function () { return window.visible && window.contentItem.width > 0; }, patience);
        activate(window);
        return window;
    }

    // Makes a window the one that gets the keys (keyClick sends to it).
    function activate(target) {
        target.requestActivate();
        // Not `active`: a dialog's owner counts as active while the dialog
        // has the keyboard, and the other way round.
        tryVerify(function () { return Utility.hasKeyboard(target); }, patience, "the window has the keyboard");
    }

    // A copy of the fixture, played from its start, waiting until it runs.
    function playCopy(fixture, name) {
        var record = playlistModle.addMedia(uiTest.copyFixture(fixture, name));
        verify(record, name + " plays");
        playRecord(record);
        return record;
    }

    // Copies of fixtures under the given names, added to the playlist in
    // order; returns the records.
    function addCopies(fixture, names) {
        var records = [];
        for (var i = 0; i < names.length; ++i) {
            var record = playlistModle.addMedia(uiTest.copyFixture(fixture, names[i]));
            verify(record, names[i] + " plays");
            records.push(record);
        }
        window.playlist.reloadPlaylist();
        return records;
    }

    // Plays the record from the start and waits until playback has begun.
    function playRecord(record) {
        startedSpy.clear();
        playlistModle.setCurrentMedia(record);
        window.playlist.reloadPlaylist();
        window.playMediaWithMediaInfo(record, true);
        startedSpy.wait(patience);
    }

    // A menu of the menu bar, by title, and an item of a native menu.
    function nativeMenu(title) {
        var menus = window.mainMenu.menus;
        for (var i = 0; i < menus.length; ++i) {
            if (menus[i].title === title)
                return menus[i];
        }
        fail("no native menu " + title);
    }

    function nativeItem(menu, text) {
        for (var i = 0; i < menu.items.length; ++i) {
            if (menu.items[i].text === text)
                return menu.items[i];
        }
        fail("no native item " + text + " in " + menu.title);
    }

    // Chooses a command of the menu bar.
    function chooseMenuItem(menuTitle, text) {
        nativeItem(nativeMenu(menuTitle), text).triggered();
    }

    function playFile(fixture) {
        startedSpy.clear();
        window.playMediaWithURL(uiTest.fixtureUrl(fixture));
        startedSpy.wait(patience);
    }
}
