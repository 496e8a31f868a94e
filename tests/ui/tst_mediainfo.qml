import QtQuick
import QtTest
import VPModule 1.0

UiTestCase {
    name: "InformationWindows"

    function texts(window) {
        var values = window.values;
        var result = {};
        for (var key in values)
            result[key] = values[key].text;
        return result;
    }

    function test_mediaInfoBeforePlaybackIsEmpty() {
        createMainWindow();
        chooseMenuItem("&Window", "Show Media Info");
        var info = window.global.mediaInfoWindow;
        tryVerify(function () { return info.visible; }, patience);
        compare(texts(info), { fileName: "", location: "", duration: "", resolution: "", fps: "", dataRate: "",
                               dataSize: "", format: "" });
        compare(info.details.firstText, "");
        info.close();
    }

    function test_mediaInfoFollowsThePlayingFile() {
        createMainWindow();
        // Made before playback and never shown, it follows all the same.
        var info = window.global.makeMediaInfoWindow();
        verify(!info.visible);
        var url = uiTest.copyFixture("ui_clip_2s.mp4", "clip.mp4");
        window.playMediaWithURL(url);
        started.wait(patience);
        var record = playController.playingMediaInfo();
        compare(texts(info), {
            fileName: "clip.mp4", location: record.path(), duration: "00:00:02", resolution: "160 x 120",
            fps: "25.00", dataRate: record.dataRate(), dataSize: record.dataSize(), format: record.format()
        });
        verify(/Mbit\/s$/.test(info.values.dataRate.text), info.values.dataRate.text);
        verify(/ MB$/.test(info.values.dataSize.text), info.values.dataSize.text);
        verify(/^h264\naac 44\.1kHz /.test(info.values.format.text), info.values.format.text);
        compare(info.details.firstText, "clip.mp4");

        // The user's details stay; the name follows the next file.
        info.details.inputs[1].text = "someone";
        var other = uiTest.copyFixture("ui_clip_2s.mp4", "other.mp4");
        started.clear();
        window.playMediaWithURL(other);
        started.wait(patience);
        compare(info.values.fileName.text, "other.mp4");
        compare(info.details.firstText, "other.mp4");
        compare(info.details.inputs[1].text, "someone");

        // A resume leaves what the user typed, the name too.
        info.details.firstText = "my title";
        playController.pause();
        tryVerify(function () { return !playController.isPlaying(); }, patience);
        started.clear();
        playController.play();
        started.wait(patience);
        compare(info.details.firstText, "my title");

        // Unloaded, nothing of the file is left.
        window.playMediaWithMediaInfo(null, false);
        compare(texts(info), { fileName: "", location: "", duration: "", resolution: "", fps: "", dataRate: "",
                               dataSize: "", format: "" });
        compare(info.details.firstText, "");
    }

    function test_longLocationIsElidedInTheMiddle() {
        createMainWindow();
        var longName = "a-very-long-file-name-that-does-not-fit-into-the-media-information-window-at-all.mp4";
        window.playMediaWithURL(uiTest.copyFixture("ui_clip_2s.mp4", longName));
        started.wait(patience);
        // First made now, while the file plays: it shows that file.
        chooseMenuItem("&Window", "Show Media Info");
        var info = window.global.mediaInfoWindow;
        tryVerify(function () { return info.visible; }, patience);
        compare(info.values.fileName.text, longName);
        compare(info.values.duration.text, "00:00:02");
        compare(info.details.firstText, longName);
        var location = info.values.location;
        verify(location.truncated, "elided");
        compare(location.lineCount, 1);
        verify(location.width <= info.width);
        info.close();
    }

    function test_aboutShowsTheVersion() {
        createMainWindow();
        chooseMenuItem("&Help", "About Tavrel Video Player");
        var about = window.global.aboutWindow;
        tryVerify(function () { return about.visible; }, patience);
        compare(about.versionText.text, "Version " + Define.version());
        compare(Define.version(), "2.0.1");
        compare(about.title, "About");
        about.close();
    }
}
