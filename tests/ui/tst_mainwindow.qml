import QtQuick
import QtTest

UiTestCase {
    name: "MainWindow"

    function test_dragToPlayPictureUntilSomethingPlays() {
        createMainWindow();
        verify(window.dragToPlayImage.visible);
        playFile("ui_clip_2s.mp4");
        verify(!window.dragToPlayImage.visible);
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
        var paused = playController.asPlayerProgress();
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
}
