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

    function test_missingFileShowsThePictureAndLeavesTheRecentList() {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["kept.mp4", "gone.mp4"]);
        playRecord(records[0]);
        compare(recentlyModle.mediasCount(), 1);
        verify(uiTest.removeFile(records[1].path()));
        window.playMediaWithMediaInfo(records[1], false);
        verify(window.dragToPlayImage.visible);
        verify(!playController.hasMedia());
        compare(recentlyModle.mediasCount(), 1);
    }

    function test_openingAFileThatDoesNotPlayChangesNothing() {
        createMainWindow();
        playFile("ui_clip_2s.mp4");
        window.playMediaWithURL(uiTest.fixtureUrl("ui_not_media.txt"));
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
