import QtQuick
import QtQuick.Controls
import QtTest
import VPModule 1.0

UiTestCase {
    name: "MainWindow"

    function test_dragToPlayPictureUntilSomethingPlays() {
        createMainWindow();
        verify(window.dragToPlayImage.visible);
        playFile("ui_clip_2s.mp4");
        verify(!window.dragToPlayImage.visible);
    }

    // The secondary windows are made when first needed, once, and belong to
    // the main window as before.
    function test_secondaryWindowsAreMadeOnFirstUse() {
        createMainWindow();
        var made = {
            about: window.global.aboutWindow, mediaInfo: window.global.mediaInfoWindow,
            convertMediaInfo: window.global.convertMediaInfoWindow, progress: window.converttingWindow,
            options: window.optionWindow
        };
        compare(made, { about: null, mediaInfo: null, convertMediaInfo: null, progress: null, options: null },
                "none at start");

        chooseMenuItem("&Help", "About Tavrel Video Player");
        var about = window.global.aboutWindow;
        verify(about, "made by the command");
        tryVerify(function () { return about.visible; }, patience);
        compare(about.transientParent, window);
        compare(window.global.mediaInfoWindow, null, "only the one asked for");
        about.close();
        tryVerify(function () { return !about.visible; }, patience);

        chooseMenuItem("&Help", "About Tavrel Video Player");
        compare(window.global.aboutWindow, about, "the same window again");
        tryVerify(function () { return about.visible; }, patience);
        about.close();
    }

    function test_playlistButtonSlidesThePanelIn() {
        createMainWindow();
        var button = window.playListButton;
        var width = window.contentItem.width;
        compare(window.playlistView.x, width, "outside the window");
        compare(String(button.image.source), "qrc:/icon/playlist.png");
        tryCompare(button, "x", width - button.width);

        mouseClick(button);
        verify(button.isShow);
        compare(window.playlistView.x, width - 280, "the panel follows at once");
        compare(String(button.image.source), "qrc:/icon/playlist_hide.png");
        tryCompare(button, "x", width - 280 - button.width);

        mouseClick(button);
        verify(!button.isShow);
        compare(window.playlistView.x, width);
        compare(String(button.image.source), "qrc:/icon/playlist.png");
        tryCompare(button, "x", width - button.width);
    }

    function test_openMenusKeepThePlayControls() {
        createMainWindow();
        playFile("ui_clip_2s.mp4");
        window.hidePlayControls();
        verify(!window.playBar.visible);
        verify(!window.playListButton.visible);
        window.showPlayControls();
        verify(window.playBar.visible);

        var menu = window.playBar.audioSubtitleBar.audioMenu;
        window.playBar.audioSubtitleBar.openAudioMenu();
        verify(!window.shouldHidePlayBar);
        window.hidePlayControls();
        verify(window.playBar.visible, "held while the menu is open");
        menu.close();
        verify(window.shouldHidePlayBar);
        window.hidePlayControls();
        verify(!window.playBar.visible);
    }

    function test_missingFileIsNamedAndWhatPlaysGoesOn() {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["kept.mp4", "gone.mp4"]);
        playRecord(records[0]);
        compare(recentlyModle.mediasCount(), 1);
        uiTest.takeMessageBoxes();
        verify(uiTest.removeFile(records[1].path()));
        verify(!window.playMediaWithMediaInfo(records[1], false));
        tryVerify(function () { return uiTest.messageBoxCount() > 0; }, patience);
        compare(uiTest.takeMessageBoxes(), ["Cannot Play File|\u201Cgone.mp4\u201D cannot be played.|"
            + "The file does not exist. It may have been moved, renamed or deleted.\n\n" + records[1].path()]);
        verify(!window.dragToPlayImage.visible);
        compare(playController.playingMediaInfo().fileName(), "kept.mp4");
        verify(playController.hasMedia());
        compare(recentlyModle.mediasCount(), 1);
        verify(records[1].openFailed(), "greyed in the lists");
    }

    function test_openingAFileThatDoesNotPlay_data() {
        return [
            { tag: "text named like a video", fixture: "ui_not_media.txt", name: "notes.mp4",
              reason: "It is not a video or audio file, or it is damaged." },
            { tag: "missing", fixture: "", name: "no such file.mp4",
              reason: "The file does not exist. It may have been moved, renamed or deleted." }
        ];
    }

    function test_openingAFileThatDoesNotPlay(data) {
        createMainWindow();
        playFile("ui_clip_2s.mp4");
        uiTest.takeMessageBoxes();
        var url = data.fixture ? uiTest.copyFixture(data.fixture, data.name) : uiTest.fixtureUrl(data.name);
        window.playMediaWithURL(url);
        tryVerify(function () { return uiTest.messageBoxCount() > 0; }, patience);
        var boxes = uiTest.takeMessageBoxes();
        compare(boxes.length, 1);
        var parts = boxes[0].split("|");
        compare(parts[0], "Cannot Play File");
        compare(parts[1], "\u201C" + data.name + "\u201D cannot be played.");
        verify(parts[2].indexOf(data.reason) === 0, parts[2]);
        compare(playlistModle.mediasCount(), 1);
        compare(playlistModle.currentIndex(), 0);
        compare(recentlyModle.mediasCount(), 1);
        compare(playController.playingMediaInfo().fileName(), "ui_clip_2s.mp4");
        verify(playController.hasMedia());
    }

    function test_spaceWithoutMediaDoesNothing() {
        createMainWindow();
        keyClick(Qt.Key_Space);
        compare(window.playBar.playbackBar.status, "None");
    }

    // "." pauses and shows the next picture, "," the one before.
    function test_frameKeysPauseAndStep() {
        createMainWindow();
        playFile("ui_clip_2s.mp4");
        tryVerify(function () { return playController.asPlayerProgress() > 0.1; }, patience);
        keyClick(Qt.Key_Period);
        compare(window.playBar.playbackBar.status, "Pause");
        tryVerify(function () { return !playController.isPlaying(); }, patience);
        // The key pauses at once and queues its step: the place to step back
        // from is where the picture rests once that step has landed, which
        // shows as ten polls (half a second) without a change.
        var paused = -1;
        var still = 0;
        tryVerify(function () {
            var now = playController.asPlayerProgress();
            still = now === paused ? still + 1 : 0;
            paused = now;
            return still >= 10;
        }, patience, "the paused picture settles");
        keyClick(Qt.Key_Comma);
        tryVerify(function () { return playController.asPlayerProgress() < paused; }, patience,
                  "back one picture");
        var back = playController.asPlayerProgress();
        keyClick(Qt.Key_Period);
        tryVerify(function () { return playController.asPlayerProgress() > back; }, patience,
                  "on one picture");
        verify(!playController.isPlaying());
    }

    function test_droppedFilesPlay() {
        createMainWindow();
        started.clear();
        window.playDroppedFiles([uiTest.fixtureUrl("ui_not_media.txt"), uiTest.copyFixture("ui_clip_2s.mp4", "dropped.mp4")]);
        started.wait(patience);
        compare(playlistModle.mediasCount(), 1);
        compare(playlistModle.currentIndex(), 0);
        compare(playController.playingMediaInfo().fileName(), "dropped.mp4");
        compare(window.playlist.title.text, "Playlist (1)");
        compare(recentlyModle.mediasCount(), 1);
    }

    function test_dropOfNothingPlayableChangesNothing() {
        createMainWindow();
        playFile("ui_clip_2s.mp4");
        window.playDroppedFiles([uiTest.fixtureUrl("ui_not_media.txt")]);
        compare(playlistModle.mediasCount(), 1);
        compare(playController.playingMediaInfo().fileName(), "ui_clip_2s.mp4");
    }

    function test_titleNamesTheFile() {
        createMainWindow();
        compare(window.title, "Tavrel Video Player");
        playFile("ui_clip_2s.mp4");
        compare(window.title, "ui_clip_2s.mp4 \u2014 Tavrel Video Player");
        window.playMediaWithMediaInfo(null, false);
        compare(window.title, "Tavrel Video Player");
    }

    // Whatever the width, the open playlist panel leaves the play bar's
    // buttons free.
    function test_playlistPanelNeverCoversThePlayBar_data() {
        return [ { tag: "wide", width: 1200 }, { tag: "default", width: 1000 }, { tag: "narrowest", width: 650 } ];
    }

    function test_playlistPanelNeverCoversThePlayBar(data) {
        createMainWindow();
        addCopies("ui_clip_2s.mp4", ["a.mp4"]);
        window.width = data.width;
        tryCompare(window.contentItem, "width", data.width);
        window.playListButton.isShow = true;
        var bar = window.playBar;
        var panel = window.playlistView;
        var barBox = bar.mapToItem(window.contentItem, 0, 0, bar.width, bar.height);
        var panelBox = panel.mapToItem(window.contentItem, 0, 0, panel.width, panel.height);
        var overlaps = barBox.x < panelBox.x + panelBox.width && panelBox.x < barBox.x + barBox.width
                       && barBox.y < panelBox.y + panelBox.height && panelBox.y < barBox.y + barBox.height;
        verify(!overlaps, JSON.stringify([barBox, panelBox]));
        verify(barBox.x >= 0, "the bar stays in the window");
        // A click on the full-screen button reaches it.
        fullScreenAsked.target = bar.toolBar;
        fullScreenAsked.clear();
        mouseClick(bar.toolBar.fullScreenButton);
        compare(fullScreenAsked.count, 1);
        if (window.isFullScreen)
            window.fullScreenSlot();
    }

    SignalSpy { id: fullScreenAsked; signalName: "fullScreenAction" }

    function test_fullScreenHidesTheControlsAndThePointerWhenIdle() {
        createMainWindow();
        playFile("av_5s.mp4");
        window.fullScreenSlot();
        tryVerify(function () { return window.isFullScreen; }, patience);
        var area = window.hoverArea;
        mouseMove(area, 300, 200);
        verify(window.playBar.visible);
        compare(area.cursorShape, Qt.ArrowCursor);
        // Not before two seconds...
        wait(window.idleMs / 2);
        verify(window.playBar.visible);
        // ...then the bar, the playlist button and the pointer go.
        tryVerify(function () { return !window.playBar.visible; }, window.idleMs * 3);
        verify(!window.playListButton.visible);
        compare(area.cursorShape, Qt.BlankCursor);
        // A movement brings them back.
        mouseMove(area, 320, 210);
        verify(window.playBar.visible);
        compare(area.cursorShape, Qt.ArrowCursor);
        // The pointer resting on the bar keeps it.
        var bar = window.playBar;
        var onBar = bar.mapToItem(area, bar.width / 2, 5);
        mouseMove(area, onBar.x, onBar.y);
        wait(window.idleMs * 2);
        verify(window.playBar.visible);
        window.fullScreenSlot();
        tryVerify(function () { return !window.isFullScreen; }, patience);
        compare(area.cursorShape, Qt.ArrowCursor);
    }

    function test_shortNoticesConfirmWhatHappened() {
        createMainWindow();
        playFile("av_5s.mp4");
        playController.setVolume(0.5);
        compare(window.notice.text, "Volume 50%");
        verify(window.notice.shown);
        playController.setProgress(0.5);
        compare(window.notice.text, "00:00:02");
        var saved = [];
        var keep = function (path) { saved.push(path); };
        playController.snapshotSaved.connect(keep);
        window.playBar.toolBar.snapshotButton.iconButton.clicked();
        playController.snapshotSaved.disconnect(keep);
        compare(saved.length, 1);
        var name = saved[0].substring(saved[0].lastIndexOf("/") + 1);
        compare(window.notice.text, "Snapshot saved: " + name);
        verify(uiTest.removeFile(saved[0]));
        tryVerify(function () { return !window.notice.shown; }, patience, "it goes by itself");
    }

    // Help items that find no browser or file manager say so, with the
    // address to copy.
    function test_helpItemsThatCannotOpenShowTheAddress_data() {
        return [
            { tag: "User Guide", item: "User Guide", address: Define.linkGuide(), opener: "missing" },
            { tag: "Feedback and Support", item: "Feedback and Support", address: Define.linkSupport(), opener: "fails" },
            { tag: "Show Log in Explorer", item: "Show Log in Explorer", address: Settings.logPath(), opener: "fails" },
            { tag: "Show Snapshot in Explore", menu: "&Playback", item: "Show Snapshot in Explore",
              address: Settings.snapshotPath(), opener: "missing" }
        ];
    }

    function test_helpItemsThatCannotOpenShowTheAddress(data) {
        createMainWindow();
        var bin = uiTest.newFolder();
        if (data.opener === "fails")
            verify(uiTest.writeScript(bin + "/xdg-open", "#!/bin/sh\nexit 3\n"));
        var path = uiTest.environment("PATH");
        uiTest.setEnvironment("PATH", bin);
        var dialog = window.global.cannotOpenDialog;
        chooseMenuItem(data.menu || "&Help", data.item);
        tryVerify(function () { return dialog.opened; }, patience);
        uiTest.setEnvironment("PATH", path);
        compare(dialog.address, String(data.address));
        dialog.close();
    }
}
