import QtQuick
import QtTest

UiTestCase {
    name: "SeekPreview"

    function slider() { return window.playBar.progressSlider; }
    function preview() { return window.playBar.seekPreview; }

    // Where in the slider a click sets the slider to fraction.
    function sliderX(fraction) {
        var s = slider();
        return s.leftPadding + s.handle.width / 2 + fraction * (s.availableWidth - s.handle.width);
    }

    function hoverAt(fraction) {
        window.showPlayControls();
        mouseMove(slider(), sliderX(fraction), slider().height / 2);
    }

    function inWindow(item) {
        var at = item.mapToItem(null, 0, 0);
        return { x: at.x, y: at.y, right: at.x + item.width, bottom: at.y + item.height };
    }

    function playAndHover(fixture, fraction) {
        createMainWindow();
        playFile(fixture);
        hoverAt(fraction);
        tryVerify(function () { return preview().visible; }, patience, "the preview shows");
    }

    function test_placement_data() {
        return [
            { tag: "left end", at: 0, pictureWidth: 160, time: "00:00:00" },
            { tag: "middle", at: 0.5, pictureWidth: 160, time: "00:00:02" },
            { tag: "right end", at: 1, pictureWidth: 160, time: "00:00:05" },
            // Wider than the room beside the slider's ends.
            { tag: "left end, wide picture", at: 0, pictureWidth: 420, time: "00:00:00" },
            { tag: "right end, wide picture", at: 1, pictureWidth: 420, time: "00:00:05" },
        ];
    }

    function test_placement(data) {
        createMainWindow();
        window.playBar.seekPreview.pictureWidth = data.pictureWidth;
        playFile("av_5s.mp4");
        hoverAt(data.at);
        tryVerify(function () { return preview().visible && preview().source.pictureTime >= 0; }, patience);
        compare(preview().timeLabel.text, data.time);
        compare(preview().picture.width, data.pictureWidth);
        // 4:3 at its display aspect.
        compare(preview().picture.height, Math.round(data.pictureWidth * 3 / 4));

        var box = inWindow(preview());
        var margin = preview().margin;
        verify(box.x >= margin && box.right <= window.width - margin,
               "inside the window: " + box.x + ".." + box.right + " of " + window.width);
        verify(box.y >= 0);
        verify(box.bottom <= inWindow(slider()).y, "above the slider");
        // Centred on the pointer where the window leaves room; else against
        // the window's edge on the pointer's side.
        var pointer = slider().mapToItem(null, sliderX(data.at), 0).x;
        var half = preview().width / 2;
        if (pointer - half >= margin && pointer + half <= window.width - margin)
            fuzzyCompare(box.x + half, pointer, 1);
        else if (data.at < 0.5)
            fuzzyCompare(box.x, margin, 1);
        else
            fuzzyCompare(box.right, window.width - margin, 1);
    }

    function test_showsWhereAClickGoes() {
        playAndHover("av_5s.mp4", 0.37);
        var previewed = preview().fraction;
        // The pointer moves in whole pixels.
        fuzzyCompare(previewed, 0.37, 1 / slider().availableWidth);
        compare(preview().timeLabel.text, preview().source.timeTextAt(previewed));
        mouseClick(slider(), sliderX(0.37), slider().height / 2);
        fuzzyCompare(slider().value, previewed, 1e-6);
    }

    function test_keepsThePictureUpWhileTheNextIsMade() {
        playAndHover("thumbs_gop.mp4", 0.1);
        tryVerify(function () { return preview().source.pictureTime >= 0; }, patience);
        var first = preview().source.pictureTime;
        hoverAt(0.9);
        // Until the new picture comes, the old one stays.
        verify(preview().visible);
        verify(preview().source.pictureTime >= 0, "no blank picture in between");
        compare(preview().timeLabel.text, preview().source.timeTextAt(preview().fraction));
        tryVerify(function () { return preview().source.pictureTime > first; }, patience);
        verify(preview().source.pictureTime <= preview().source.timeAt(preview().fraction));
    }

    function test_hidesWhenThePointerLeaves_data() {
        return [
            { tag: "upward", dy: -60 },
            { tag: "below the play bar", dy: 40 },
        ];
    }

    function test_hidesWhenThePointerLeaves(data) {
        playAndHover("av_5s.mp4", 0.5);
        mouseMove(slider(), sliderX(0.5), slider().height / 2 + data.dy);
        tryVerify(function () { return !preview().visible; }, patience);
        // And shows again on the way back.
        hoverAt(0.5);
        tryVerify(function () { return preview().visible; }, patience);
    }

    function test_audioAloneShowsTheTimeOnly() {
        playAndHover("audio_only_3s.m4a", 0.5);
        verify(!preview().picture.visible);
        compare(preview().timeLabel.text, "00:00:01");
        verify(preview().width < 160, "a box for the time alone");
    }

    function test_turnedFilesShowUpright() {
        playAndHover("thumbs_rotated.mp4", 0.5);
        compare(preview().picture.width, 160);
        compare(preview().picture.height, 213);
    }

    function test_nothingShowsOnceTheFileIsUnloaded() {
        playAndHover("av_5s.mp4", 0.5);
        mouseMove(window.contentItem, 10, 10);
        tryVerify(function () { return !preview().visible; }, patience);
        playController.loadMedia(null, false);
        hoverAt(0.5);
        wait(200);
        verify(!preview().visible);
        compare(String(preview().source.url), "", "the old file's work stopped");
    }
}
