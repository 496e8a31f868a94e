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
        verify(!playback().backButton.enabled);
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
