import QtQuick
import QtTest
import VPPlaylistModle 1.0

UiTestCase {
    name: "Playlist"

    readonly property var fiveNames: ["a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4"]

    function panel() { return window.playlist; }
    function row(index) { return panel().list.itemAtIndex(index); }

    function showPanel() {
        window.playListButton.isShow = true;
        tryVerify(function () { return panel().list.count > 0 && row(0) !== null; }, patience);
    }

    // Names of the listed entries, in order.
    function listedNames() {
        var names = [];
        for (var i = 0; i < playlistModle.mediasCount(); ++i)
            names.push(playlistModle.mediaAtIndex(i).fileName());
        return names;
    }

    function checkedRows() {
        var rows = [];
        for (var i = 0; i < panel().list.count; ++i) {
            if (row(i).checked)
                rows.push(i);
        }
        return rows;
    }

    function clickRow(index, modifiers) {
        mouseClick(row(index), 40, row(index).height / 2, Qt.LeftButton, modifiers);
    }

    function playingName() {
        var media = playController.playingMediaInfo();
        return playController.hasMedia() && media ? media.fileName() : "";
    }

    function test_selection_data() {
        var plain = Qt.NoModifier, control = Qt.ControlModifier, shift = Qt.ShiftModifier;
        return [
            { tag: "click", clicks: [[1, plain], [3, plain]], checked: [3] },
            { tag: "control adds and removes", clicks: [[1, plain], [3, control], [4, control], [1, control]], checked: [3, 4] },
            { tag: "shift down from the anchor", clicks: [[1, plain], [3, shift]], checked: [1, 2, 3] },
            { tag: "shift up to the anchor", clicks: [[3, plain], [0, shift]], checked: [0, 1, 2, 3] },
            { tag: "shift keeps the anchor", clicks: [[2, plain], [4, shift], [0, shift]], checked: [0, 1, 2] },
            { tag: "shift from the first row by default", clicks: [[2, shift]], checked: [0, 1, 2] }
        ];
    }

    function test_selection(data) {
        createMainWindow();
        addCopies("ui_clip_2s.mp4", fiveNames);
        showPanel();
        for (var i = 0; i < data.clicks.length; ++i)
            clickRow(data.clicks[i][0], data.clicks[i][1]);
        compare(checkedRows(), data.checked);
    }

    function test_deleteRow_data() {
        return [
            { tag: "by its button", byButton: true },
            { tag: "by a click at the row's end", byButton: false }
        ];
    }

    function test_deleteRow(data) {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["a.mp4", "b.mp4", "c.mp4", "d.mp4"]);
        playRecord(records[2]);
        showPanel();
        var first = row(0);
        mouseMove(first, 40, first.height / 2);
        var button = first.deleteButton;
        tryVerify(function () { return button.visible; }, patience, "the delete button shows under the pointer");
        if (data.byButton)
            mouseClick(button);
        else
            mouseClick(first, first.width - 2, first.height / 2);
        compare(listedNames(), ["b.mp4", "c.mp4", "d.mp4"]);
        // The same file stays current and playing.
        compare(playlistModle.currentIndex(), 1);
        compare(panel().list.currentIndex, 1);
        compare(playingName(), "c.mp4");
        compare(panel().title.text, "Playlist (3)");
    }

    // Under repeat one the removed file never plays again; past the last
    // row the list wraps to its first.
    function test_deletePlayingRowPlaysTheFollowingRow_data() {
        return [
            { tag: "middle row", repeatOne: false, row: 1, left: ["a.mp4", "c.mp4"], next: "c.mp4", nextRow: 1 },
            { tag: "last row under repeat one", repeatOne: true, row: 2, left: ["a.mp4", "b.mp4"], next: "a.mp4",
              nextRow: 0 }
        ];
    }

    function test_deletePlayingRowPlaysTheFollowingRow(data) {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["a.mp4", "b.mp4", "c.mp4"]);
        if (data.repeatOne)
            playlistModle.setPlayType(VPPlaylistModle.SingleLoop);
        playRecord(records[data.row]);
        showPanel();
        started.clear();
        panel().deleteRow(data.row);
        compare(listedNames(), data.left);
        compare(playingName(), data.next);
        compare(playlistModle.currentIndex(), data.nextRow);
        compare(panel().list.currentIndex, data.nextRow);
        started.wait(patience);
    }

    function test_deleteOnlyRowUnloads() {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["only.mp4"]);
        playRecord(records[0]);
        verify(!window.dragToPlayImage.visible);
        showPanel();
        panel().deleteRow(0);
        compare(playlistModle.mediasCount(), 0);
        verify(!playController.hasMedia());
        verify(window.dragToPlayImage.visible, "the window asks for a file again");
        compare(panel().title.text, "Playlist (0)");
        verify(!window.mainMenu.hasMedia, "nothing to play, convert or rotate");
    }

    function test_clearWithoutCheckedRowsAsksThenEmptiesTheList_data() {
        return [
            { tag: "cancelled", accept: false },
            { tag: "accepted, then undone", accept: true }
        ];
    }

    function test_clearWithoutCheckedRowsAsksThenEmptiesTheList(data) {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["a.mp4", "b.mp4", "c.mp4"]);
        playRecord(records[1]);
        showPanel();
        mouseClick(panel().clearButton);
        // Made as it is first needed.
        tryVerify(function () { return panel().clearAllDialog && panel().clearAllDialog.opened; }, patience,
                  "asks first");
        var dialog = panel().clearAllDialog;
        compare(playlistModle.mediasCount(), 3, "nothing gone while it asks");
        if (!data.accept) {
            dialog.reject();
            tryVerify(function () { return !dialog.visible; }, patience);
            compare(listedNames(), ["a.mp4", "b.mp4", "c.mp4"]);
            compare(playingName(), "b.mp4");
            return;
        }
        dialog.accept();
        compare(playlistModle.mediasCount(), 0);
        verify(!playController.hasMedia());
        verify(window.dragToPlayImage.visible);
        compare(panel().title.text, "Playlist (0)");
        verify(window.notice.shown, "the removal is told, with its undo");
        compare(window.notice.actionText, "Undo");
        mouseClick(window.notice.actionButton);
        compare(listedNames(), ["a.mp4", "b.mp4", "c.mp4"]);
        compare(panel().title.text, "Playlist (3)");
    }

    // Checks live in the model: rows scrolled out of view and rows of a
    // reloaded list keep them, and Clear takes exactly the checked rows.
    function test_clearRemovesExactlyTheCheckedRows_data() {
        return [
            { tag: "after a scroll", rows: 40, scroll: true, reload: false },
            { tag: "after a reload", rows: 6, scroll: false, reload: true },
            { tag: "after a row was deleted", rows: 6, scroll: false, reload: false, deleteRow: 2 }
        ];
    }

    function test_clearRemovesExactlyTheCheckedRows(data) {
        createMainWindow();
        var names = [];
        for (var i = 0; i < data.rows; ++i)
            names.push("row" + (i < 10 ? "0" : "") + i + ".mp4");
        var records = addCopies("ui_clip_2s.mp4", names);
        playRecord(records[0]);
        showPanel();
        clickRow(1, Qt.NoModifier);
        clickRow(3, Qt.ControlModifier);
        var expected = names.slice();
        var gone = [names[1], names[3]];
        if (data.scroll) {
            var list = panel().list;
            list.positionViewAtEnd();
            tryVerify(function () { return row(1) === null; }, patience, "row 1 scrolled out of the view's cache");
            var last = data.rows - 1;
            tryVerify(function () { return row(last) !== null; }, patience);
            clickRow(last, Qt.ControlModifier);
            gone.push(names[last]);
        }
        if (data.reload)
            panel().reloadPlaylist();
        if (data.deleteRow !== undefined) {
            panel().deleteRow(data.deleteRow);
            gone.push(names[data.deleteRow]);
        }
        mouseClick(panel().clearButton);
        verify(!panel().clearAllDialog || !panel().clearAllDialog.opened, "checked rows go without asking");
        expected = expected.filter(function (name) { return gone.indexOf(name) < 0; });
        compare(listedNames(), expected);
        compare(playingName(), "row00.mp4");
        compare(playlistModle.selection.count, 0);
    }

    function test_clearCheckedRowsKeepsThePlayingOne() {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", fiveNames);
        playRecord(records[2]);
        showPanel();
        clickRow(0, Qt.NoModifier);
        clickRow(3, Qt.ControlModifier);
        mouseClick(panel().clearButton);
        compare(listedNames(), ["b.mp4", "c.mp4", "e.mp4"]);
        // Still c, also after the list has been reloaded.
        compare(playlistModle.currentIndex(), 1);
        compare(panel().list.currentIndex, 1);
        compare(playingName(), "c.mp4");
        verify(row(1).isCurrent);
    }

    function test_clearCheckedPlayingRowPlaysTheNext() {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["a.mp4", "b.mp4", "c.mp4", "d.mp4"]);
        playRecord(records[2]);
        showPanel();
        clickRow(1, Qt.NoModifier);
        clickRow(2, Qt.ControlModifier);
        started.clear();
        mouseClick(panel().clearButton);
        compare(listedNames(), ["a.mp4", "d.mp4"]);
        compare(playingName(), "d.mp4");
        compare(playlistModle.currentIndex(), 1);
        compare(panel().list.currentIndex, 1);
        started.wait(patience);
    }

    function test_doubleClickOnTheFinishedCurrentRowPlaysItAgain() {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["only.mp4"]);
        playRecord(records[0]);
        showPanel();
        ended.wait(patience);
        verify(!playController.isPlaying());
        started.clear();
        mouseDoubleClickSequence(row(0), 40, row(0).height / 2);
        started.wait(patience);
        compare(playingName(), "only.mp4");
        verify(playController.isPlaying());
        // While it plays, a double-click changes nothing.
        started.clear();
        mouseDoubleClickSequence(row(0), 40, row(0).height / 2);
        wait(100);
        compare(started.count, 0);
    }

    function test_addingAFolderAppendsWithoutInterrupting() {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["playing.mp4"]);
        playRecord(records[0]);
        var folder = uiTest.newFolder();
        verify(uiTest.copyFile(uiTest.fixtureUrl("ui_clip_2s.mp4"), folder + "/added.mp4"));
        started.clear();
        panel().addFolder(uiTest.folderUrl(folder));
        compare(listedNames(), ["playing.mp4", "added.mp4"]);
        compare(playingName(), "playing.mp4");
        compare(playlistModle.currentIndex(), 0);
        verify(playController.isPlaying());
        compare(started.count, 0);

        // With nothing loaded, the first added file plays.
        window.playMediaWithMediaInfo(null, false);
        playlistModle.clear();
        var other = uiTest.newFolder();
        verify(uiTest.copyFile(uiTest.fixtureUrl("ui_clip_2s.mp4"), other + "/first.mp4"));
        panel().addFolder(uiTest.folderUrl(other));
        started.wait(patience);
        compare(playingName(), "first.mp4");
    }

    function test_playOrderButtonCyclesWithItsIcon() {
        createMainWindow();
        var button = panel().playOrderButton;
        compare(String(button.image.source), "qrc:/icon/playlist_seq.png");
        var expected = [
            [VPPlaylistModle.ListLoop, "qrc:/icon/playlist_loop.png"],
            [VPPlaylistModle.SingleLoop, "qrc:/icon/playlist_one.png"],
            [VPPlaylistModle.Random, "qrc:/icon/playlist_random.png"],
            [VPPlaylistModle.Sequence, "qrc:/icon/playlist_seq.png"]
        ];
        showPanelEmpty();
        for (var i = 0; i < expected.length; ++i) {
            mouseClick(button);
            compare(playlistModle.playType(), expected[i][0]);
            compare(String(button.image.source), expected[i][1]);
        }
    }

    function test_panelShowsTheStoredPlayOrder() {
        playlistModle.setPlayType(VPPlaylistModle.SingleLoop);
        var component = Qt.createComponent(mainDocument);
        window = createTemporaryObject(component, null);
        compare(String(window.playlist.playOrderButton.image.source), "qrc:/icon/playlist_one.png");
        resetState();
    }

    function showPanelEmpty() {
        window.playListButton.isShow = true;
        tryVerify(function () { return window.playlistView.x === window.contentItem.width - 280; }, patience);
    }

    function test_doubleClick_data() {
        return [
            { tag: "a file that exists plays", missing: false },
            { tag: "a missing file is named, greyed and what plays goes on", missing: true }
        ];
    }

    function test_doubleClick(data) {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["a.mp4", "b.mp4", "c.mp4"]);
        playRecord(records[0]);
        showPanel();
        if (data.missing)
            verify(uiTest.removeFile(records[2].path()));
        started.clear();
        // Only the boxes this double click brings count.
        uiTest.takeMessageBoxes();
        mouseDoubleClickSequence(row(2), 40, row(2).height / 2);
        if (data.missing) {
            compare(panel().list.currentIndex, 0);
            compare(playlistModle.currentIndex(), 0);
            compare(playingName(), "a.mp4");
            verify(playController.hasMedia());
            verify(!window.dragToPlayImage.visible);
            tryVerify(function () { return uiTest.messageBoxCount() > 0; }, patience);
            compare(uiTest.takeMessageBoxes().length, 1);
            verify(!row(2).isExist, "greyed");
        } else {
            compare(panel().list.currentIndex, 2);
            compare(playlistModle.currentIndex(), 2);
            compare(playingName(), "c.mp4");
            started.wait(patience);
        }
    }

    function test_endOfPlaybackPlaysTheNextRow() {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["a.mp4", "b.mp4"]);
        playRecord(records[0]);
        started.clear();
        ended.wait(patience);
        started.wait(patience);
        compare(playingName(), "b.mp4");
        compare(panel().list.currentIndex, 1);
        compare(playlistModle.currentIndex(), 1);
    }

    function test_stopDoesNotAdvance() {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["a.mp4", "b.mp4"]);
        playRecord(records[0]);
        chooseMenuItem("&Playback", "Stop");
        ended.wait(patience);
        // Whatever the end of playback starts, it starts at once.
        wait(50);
        compare(playlistModle.currentIndex(), 0);
        compare(playingName(), "a.mp4");
    }

    // Rows that exist but no longer play are greyed and passed over under
    // every play order; a list of them is never cycled through.
    function test_endOfPlaybackSkipsRowsThatDoNotPlay_data() {
        return [
            { tag: "in order", type: VPPlaylistModle.Sequence, broken: [1], next: "c.mp4", greyed: [1] },
            { tag: "repeat all wraps past them", type: VPPlaylistModle.ListLoop, broken: [1, 2], next: "a.mp4",
              greyed: [1, 2] },
            // Only the rows it drew were tried.
            { tag: "shuffle ends on what plays", type: VPPlaylistModle.Random, broken: [1, 2], next: "a.mp4",
              greyed: [] },
            { tag: "repeat all with nothing left to play", type: VPPlaylistModle.ListLoop, broken: [0, 1, 2], next: "",
              greyed: [0, 1, 2] }
        ];
    }

    function test_endOfPlaybackSkipsRowsThatDoNotPlay(data) {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["a.mp4", "b.mp4", "c.mp4"]);
        playlistModle.setPlayType(data.type);
        playRecord(records[0]);
        showPanel();
        for (var i = 0; i < data.broken.length; ++i)
            verify(uiTest.breakFile(records[data.broken[i]].path()));
        uiTest.takeMessageBoxes();
        started.clear();
        ended.wait(patience);
        if (data.next !== "") {
            started.wait(patience);
            compare(playingName(), data.next);
            compare(playlistModle.mediaAtIndex(playlistModle.currentIndex()).fileName(), data.next);
        } else {
            // Every row was tried once; nothing starts.
            wait(500);
            compare(started.count, 0);
        }
        for (var j = 0; j < data.greyed.length; ++j)
            verify(!row(data.greyed[j]).isExist, "row " + data.greyed[j] + " greyed");
        // Passed over quietly: the end of playback is no one's request.
        compare(uiTest.takeMessageBoxes(), []);
    }
}
