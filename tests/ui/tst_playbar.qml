import QtQuick
import QtTest

UiTestCase {
    name: "PlayBar"

    function playback() { return window.playBar.playbackBar; }

    function clickPlay() {
        mouseClick(playback().playButton);
    }

    function test_playButtonWithoutMediaDoesNothing() {
        createMainWindow();
        compare(playback().status, "None");
        verify(!playback().backButton.enabled, "back needs something playing");
        clickPlay();
        keyClick(Qt.Key_Space);
        compare(playback().status, "None");
        verify(!playController.isPlaying());
        compare(String(playback().playButton.image.source), "qrc:/icon/play.png");
    }

    // Each start, also a resume, is reported back once the player runs.
    function expectStart(action) {
        started.clear();
        action();
        compare(playback().status, "Playing");
        started.wait(patience);
        compare(playback().status, "Playing");
        verify(playController.isPlaying());
    }

    function expectPause(action) {
        action();
        compare(playback().status, "Pause");
        tryVerify(function () { return !playController.isPlaying(); }, patience);
        compare(playback().status, "Pause");
    }

    function test_playButtonCyclesThroughTheStates() {
        createMainWindow();
        var record = playlistModle.addMedia(uiTest.fixtureUrl("av_5s.mp4"));
        // Loaded, not started: the button starts it.
        playController.loadMedia(record, true);
        compare(playback().status, "None");
        expectStart(clickPlay);
        compare(String(playback().playButton.image.source), "qrc:/icon/pause.png");
        verify(playback().backButton.enabled);

        expectPause(clickPlay);
        compare(String(playback().playButton.image.source), "qrc:/icon/play.png");
        verify(playback().backButton.enabled, "back still works while paused");
        expectStart(clickPlay);

        // Space pauses and plays the same way.
        var space = function () { keyClick(Qt.Key_Space); };
        expectPause(space);
        verify(playback().backButton.enabled);
        expectStart(space);
    }

    function test_sliderAndTimesFollowPlaybackToTheEnd() {
        createMainWindow();
        var bar = window.playBar;
        compare(bar.playingTime.text, "00:00:00");
        compare(bar.mediaLength.text, "00:00:00");
        verify(!bar.progressSlider.enabled, "nothing to seek yet");

        playFile("ui_clip_2s.mp4");
        compare(bar.mediaLength.text, "00:00:02");
        verify(bar.progressSlider.enabled);
        compare(playback().status, "Playing");

        // The slider and the time show where playback was at the last
        // signal (the first may still report the start); it has gone on
        // since, never back.
        tryVerify(function () { return bar.progressSlider.value > 0; }, patience, "moved on from the start");
        verify(bar.progressSlider.value <= playController.progress, "not ahead of the player");
        verify(/^00:00:0[0-2]$/.test(bar.playingTime.text), bar.playingTime.text);

        ended.wait(patience);
        compare(playback().status, "None");
        fuzzyCompare(bar.progressSlider.value, playController.asPlayerProgress(), 1e-9);
        compare(bar.playingTime.text, playController.asplayingTime());
        compare(String(playback().playButton.image.source), "qrc:/icon/play.png");
        // Still loaded: it can be sought back into and played again.
        verify(playback().backButton.enabled);
        verify(bar.progressSlider.enabled);
    }

    // What the bar shows with nothing loaded.
    function verifyEmpty(what) {
        var bar = window.playBar;
        compare(playback().status, "None", what);
        compare(String(playback().playButton.image.source), "qrc:/icon/play.png", what);
        for (var name of ["backButton", "playButton", "forwardButton"])
            verify(!playback()[name].enabled, what + ": " + name);
        verify(!bar.toolBar.snapshotButton.enabled, what + ": snapshot");
        verify(!bar.toolBar.convertButton.iconButton.enabled, what + ": convert");
        verify(!bar.progressSlider.enabled, what + ": slider");
        compare(bar.progressSlider.value, 0, what);
        compare(bar.playingTime.text, "00:00:00", what);
        compare(bar.mediaLength.text, "00:00:00", what);
    }

    function test_emptyAfterEveryUnload_data() {
        return [
            { tag: "clear all", unloads: true },
            { tag: "delete of the last row", unloads: true },
            // Found out before anything is unloaded: what plays goes on,
            // and the bar keeps saying so.
            { tag: "a missing file", unloads: false },
            { tag: "a file that does not open", unloads: false },
            { tag: "an unload by the player", unloads: true }
        ];
    }

    function test_emptyAfterEveryUnload(data) {
        createMainWindow();
        verifyEmpty("before anything");
        var records = addCopies("av_5s.mp4", ["a.mp4", "b.mp4"]);
        playRecord(records[0]);
        var bar = window.playBar;
        tryVerify(function () { return bar.playingTime.text !== "00:00:00" || bar.progressSlider.value > 0; },
                  patience, "playing, the bar moves");
        verify(playback().backButton.enabled);
        compare(bar.mediaLength.text, "00:00:05");
        if (data.tag === "clear all") {
            window.playlist.removeAll();
        } else if (data.tag === "delete of the last row") {
            window.playlist.deleteRow(1);
            window.playlist.deleteRow(0);
        } else if (data.tag === "a missing file") {
            verify(uiTest.removeFile(records[1].path()));
            window.playMediaWithMediaInfo(records[1], false);
        } else if (data.tag === "a file that does not open") {
            var broken = uiTest.copyFixture("ui_not_media.txt", "broken.mp4");
            verify(uiTest.removeFile(records[1].path()));
            verify(uiTest.copyFile(broken, records[1].path()));
            window.playMediaWithMediaInfo(records[1], false);
        } else {
            playController.loadMedia(null, false);
        }
        if (!data.unloads) {
            verify(records[1].openFailed(), "the row is greyed");
            compare(playController.playingMediaInfo(), records[0]);
            compare(playback().status, "Playing");
            compare(String(playback().playButton.image.source), "qrc:/icon/pause.png");
            verify(playback().backButton.enabled);
            verify(bar.progressSlider.enabled);
            compare(bar.mediaLength.text, "00:00:05");
            return;
        }
        verify(!playController.hasMedia());
        verifyEmpty(data.tag);
        // The end of the old file's progress comes no more.
        wait(600);
        verifyEmpty(data.tag + ", a little later");
    }

    // After Stop, Space (and Playback > Play) play again, and the end of
    // the file advances the list as after any other start.
    function test_playAfterStopAdvancesAtTheEnd_data() {
        return [ { tag: "space", key: true }, { tag: "menu", key: false } ];
    }

    function test_playAfterStopAdvancesAtTheEnd(data) {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["a.mp4", "b.mp4"]);
        playRecord(records[0]);
        chooseMenuItem("&Playback", "Stop");
        ended.wait(patience);
        wait(50);
        compare(playController.playingMediaInfo().fileName(), "a.mp4");
        compare(playback().status, "None");
        started.clear();
        ended.clear();
        if (data.key)
            keyClick(Qt.Key_Space);
        else
            chooseMenuItem("&Playback", "Play");
        started.wait(patience);
        compare(playback().status, "Playing");
        ended.wait(patience);
        tryVerify(function () { return playlistModle.currentIndex() === 1; }, patience);
        tryVerify(function () { return playController.playingMediaInfo().fileName() === "b.mp4"; }, patience);
    }

    function test_everyButtonTellsWhatItDoes() {
        createMainWindow();
        var bar = window.playBar;
        var buttons = [playback().backButton, playback().playButton, playback().forwardButton,
                       bar.toolBar.snapshotButton, bar.toolBar.convertButton, bar.toolBar.fullScreenButton,
                       bar.audioSubtitleBar.speakerButton, bar.audioSubtitleBar.audioButton,
                       bar.audioSubtitleBar.subtitleButton];
        for (var i = 0; i < buttons.length; ++i)
            verify(buttons[i].toolTipText.length > 0, "button " + i);
    }

    function test_speakerShowsMutedAtZeroAndTogglesMute() {
        createMainWindow();
        var volume = window.playBar.audioSubtitleBar;
        playController.setVolume(0.7);
        compare(String(volume.speakerButton.image.source), "qrc:/icon/volume.png");
        mouseClick(volume.speakerButton);
        compare(playController.getVolume(), 0);
        compare(String(volume.speakerButton.image.source), "qrc:/icon/volume_mute.png");
        compare(volume.speakerButton.toolTipText, "Unmute");
        mouseClick(volume.speakerButton);
        fuzzyCompare(playController.getVolume(), 0.7, 1e-9);
        compare(String(volume.speakerButton.image.source), "qrc:/icon/volume.png");
        // Down to 0 by the keys shows it as well.
        for (var i = 0; i < 8; ++i)
            keyClick(Qt.Key_Down);
        compare(playController.getVolume(), 0);
        compare(String(volume.speakerButton.image.source), "qrc:/icon/volume_mute.png");
    }

    function test_movingTheSeekSliderSeeks() {
        createMainWindow();
        playFile("av_5s.mp4");
        var slider = window.playBar.progressSlider;
        mouseClick(slider, slider.leftPadding + slider.availableWidth * 0.6, slider.height / 2);
        tryVerify(function () { return playController.asPlayerProgress() >= 0.55; }, patience,
                  "the player went to 60 %");
        verify(playController.asPlayerProgress() < 0.9, "and plays on from there");
    }

    function test_volumeSliderAndVolumeKeys() {
        createMainWindow();
        var slider = window.playBar.audioSubtitleBar.volumeSlider;
        // The volume keys move the slider.
        playController.setVolume(1.0);
        keyClick(Qt.Key_Up);
        fuzzyCompare(playController.getVolume(), 1.1, 1e-9);
        fuzzyCompare(slider.value, 1.1, 1e-9);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Down);
        fuzzyCompare(slider.value, 0.9, 1e-9);
        // Dragging the slider sets the volume.
        mouseClick(slider, slider.leftPadding + slider.availableWidth - 1, slider.height / 2);
        fuzzyCompare(playController.getVolume(), slider.to, 1e-9);
        fuzzyCompare(slider.to, 1.5, 1e-9);
    }
}
