import QtQuick
import QtTest

UiTestCase {
    name: "StreamMenus"

    function bar() { return window.playBar.audioSubtitleBar; }

    // [text, checkable, checked] of each item; separators read "-".
    function describe(menu) {
        var rows = [];
        for (var i = 0; i < menu.items.length; ++i) {
            var item = menu.items[i];
            rows.push(item.separator ? "-" : [item.text, item.checked]);
        }
        return rows;
    }

    // The items of a menu, read while it is open.
    function openAndClose(open, menu) {
        open();
        verify(!window.shouldHidePlayBar, "an open menu keeps the play bar up");
        var rows = describe(menu);
        menu.close();
        verify(window.shouldHidePlayBar);
        return rows;
    }

    function test_audioMenuListsTheTracksWithTheCurrentOneChecked() {
        createMainWindow();
        playFile("ui_two_audio.mkv");
        compare(openAndClose(bar().openAudioMenu, bar().audioMenu),
                [["English", true], ["Français", false]]);

        // Choosing the second track checks it the next time.
        bar().audioMenu.items[1].triggered();
        compare(openAndClose(bar().openAudioMenu, bar().audioMenu),
                [["English", false], ["Français", true]]);

        // Unloaded, the file's tracks are gone from the menus.
        window.playMediaWithMediaInfo(null, false);
        bar().openAudioMenu();
        compare(describe(bar().audioMenu), []);
        compare(openAndClose(bar().openSubtitleMenu, bar().subtitleMenu),
                [["No Subtitle", true], "-", ["Choose Subtitle...", false], ["Encoding", false]]);
    }

    // The check shows the track in use: the file's own, not the previous
    // file's, and not a track that failed to play.
    function test_audioCheckAfterSwitchingFilesAndAFailedSwitch() {
        createMainWindow();
        var two = playCopy("ui_two_audio.mkv", "two.mkv");
        bar().openAudioMenu();
        bar().audioMenu.items[1].triggered();
        bar().audioMenu.close();
        var broken = playCopy("ui_broken_second_audio.mkv", "broken.mkv");
        var checks = function (rows) { return rows.map(function (row) { return row[1]; }); };
        compare(checks(openAndClose(bar().openAudioMenu, bar().audioMenu)), [true, false]);

        bar().openAudioMenu();
        bar().audioMenu.items[1].triggered();
        bar().audioMenu.close();
        verify(window.notice.shown, "the failed switch is told");
        compare(window.notice.text, bar().audioMenu.items[1].text + " cannot be played");
        compare(checks(openAndClose(bar().openAudioMenu, bar().audioMenu)), [true, false]);

        // Back to the first file: its own choice, remembered.
        playRecord(two);
        compare(openAndClose(bar().openAudioMenu, bar().audioMenu),
                [["English", false], ["Français", true]]);
    }

    function test_subtitleMenuChecksNoSubtitleOnlyWithoutOne() {
        createMainWindow();
        playFile("ui_clip_2s.mp4");
        compare(openAndClose(bar().openSubtitleMenu, bar().subtitleMenu),
                [["No Subtitle", true], "-", ["Choose Subtitle...", false], ["Encoding", false]]);

        window.global.loadSubtitle(uiTest.copyFixture("ui_subtitle.srt", "first.srt"));
        compare(openAndClose(bar().openSubtitleMenu, bar().subtitleMenu),
                [["No Subtitle", false], "-", ["first.srt", true], ["Choose Subtitle...", false], ["Encoding", false]]);

        window.global.loadSubtitle(uiTest.copyFixture("ui_subtitle.srt", "second.srt"));
        compare(openAndClose(bar().openSubtitleMenu, bar().subtitleMenu),
                [["No Subtitle", false], "-", ["first.srt", false], ["second.srt", true],
                 ["Choose Subtitle...", false], ["Encoding", false]]);

        // Back to the first file, then off.
        bar().subtitleMenu.items[2].triggered();
        compare(openAndClose(bar().openSubtitleMenu, bar().subtitleMenu),
                [["No Subtitle", false], "-", ["first.srt", true], ["second.srt", false],
                 ["Choose Subtitle...", false], ["Encoding", false]]);
        bar().subtitleMenu.items[0].triggered();
        compare(openAndClose(bar().openSubtitleMenu, bar().subtitleMenu),
                [["No Subtitle", true], "-", ["first.srt", false], ["second.srt", false],
                 ["Choose Subtitle...", false], ["Encoding", false]]);
    }

    function test_unusableSubtitleShowsTheError() {
        createMainWindow();
        playFile("ui_clip_2s.mp4");
        loaded.clear();
        window.global.loadSubtitle(uiTest.fixtureUrl("ui_not_media.txt"));
        tryVerify(function () { return window.global.subtitleErrorDialog.visible; }, patience);
        compare(loaded.count, 0);
        window.global.subtitleErrorDialog.close();

        window.global.loadSubtitle(uiTest.copyFixture("ui_subtitle.srt", "good.srt"));
        compare(loaded.count, 1);
    }

    SignalSpy {
        id: loaded

        target: window ? window.global : null
        signalName: "subtitleLoaded"
    }
}
