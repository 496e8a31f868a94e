import QtQuick
import QtTest
import VPModule 1.0

UiTestCase {
    name: "Conversion"

    SignalSpy { id: convertStarted; target: convertController; signalName: "convertStarted" }
    SignalSpy { id: convertEnded; target: convertController; signalName: "convertEnded" }

    function init() {
        convertStarted.clear();
        convertEnded.clear();
    }

    function cleanup() {
        // No conversion outlives its test.
        if (convertController.isConvertting()) {
            convertController.stop();
            convertEnded.wait(patience);
        }
    }

    // Opens the option window for the MP4 preset over the playing file,
    // writing into a new folder.
    function openOptions(fixture) {
        createMainWindow();
        playFile(fixture);
        var folder = uiTest.newFolder();
        Settings.setConvertSavePath(folder);
        window.convertTo(0, 0);
        tryVerify(function () { return window.optionWindow.visible; }, patience);
        return folder;
    }

    function chooseResolution(text) {
        var options = window.optionWindow;
        var index = options.resolutions.indexOf(text);
        verify(index >= 0, "the preset offers " + text);
        options.options.currentIndex = index;
    }

    function test_optionWindowStartsTheConversionItShows_data() {
        return [
            { tag: "a size of the list", resolution: "320x240", name: "small", taken: false,
              written: "small.mp4", size: "320x240" },
            { tag: "another size", resolution: "480x360", name: "larger one", taken: false,
              written: "larger one.mp4", size: "480x360" },
            // The ring names the file written, not the name asked for.
            { tag: "a taken name", resolution: "320x240", name: "clip720", taken: true,
              written: "clip720 (1).mp4", size: "320x240" }
        ];
    }

    function test_optionWindowStartsTheConversionItShows(data) {
        var folder = openOptions("ui_clip_2s.mp4");
        var options = window.optionWindow;
        compare(options.nameInput.text, "ui_clip_2s");
        compare(options.folderLabel.text, folder);
        chooseResolution(data.resolution);
        options.nameInput.text = data.name;
        if (data.taken)
            verify(uiTest.copyFile(uiTest.fixtureUrl("ui_clip_2s.mp4"), folder + "/" + data.name + ".mp4"));
        mouseClick(options.convertButton);

        verify(!options.visible);
        var progress = window.converttingWindow;
        verify(progress.visible);
        verify(progress.isShow);
        compare(progress.fileName, data.written);
        convertStarted.wait(patience);
        compare(progress.status, "convertting");
        convertEnded.wait(patience);
        compare(convertEnded.signalArguments[0][0], 0);
        compare(progress.status, "success");
        verify(progress.showInFinderButton.visible);
        compare(progress.cancelButton.text, "OK");
        compare(progress.progressText.text, "100% converted");
        compare(progress.fileName, data.written);
        var expected = data.taken ? [data.name + ".mp4", data.written] : [data.written];
        compare(uiTest.filesIn(folder).sort(), expected.sort());
        compare(uiTest.videoSize(folder + "/" + data.written), data.size);
    }

    function test_eachShowingStartsFromTheFilledValues() {
        openOptions("ui_clip_2s.mp4");
        var options = window.optionWindow;
        options.nameInput.text = "typed";
        options.options.currentIndex = 2;
        options.close();
        tryVerify(function () { return !options.visible; }, patience);
        window.convertTo(0, 1);
        tryCompare(options.nameInput, "text", "ui_clip_2s");
        compare(options.options.currentIndex, 0);
        options.close();
    }

    function test_chosenFolder_data() {
        return [
            { tag: "a local folder", local: true, changes: true },
            { tag: "no folder", url: "", changes: false },
            { tag: "a remote folder", url: "http://example.com/videos", changes: false }
        ];
    }

    function test_chosenFolder(data) {
        var folder = openOptions("ui_clip_2s.mp4");
        var options = window.optionWindow;
        var chosen = uiTest.newFolder();
        options.useFolder(data.local ? "file://" + chosen : data.url);
        compare(options.folderLabel.text, data.changes ? chosen : folder);
        compare(Settings.convertSavePath(), data.changes ? chosen : folder);
        options.close();
    }

    function test_editMetadataShowsTheName() {
        openOptions("ui_clip_2s.mp4");
        mouseClick(window.optionWindow.editMetadataButton);
        var metadata = window.global.convertMediaInfoWindow;
        tryVerify(function () { return metadata.visible; }, patience);
        compare(metadata.metaTitle, "ui_clip_2s");
        metadata.close();
        window.optionWindow.close();
    }

    function test_changedMetadataFieldsAreWritten_data() {
        return [
            { tag: "nothing changed", field: -1, value: "", title: "Holiday 2026", artist: "Me", comment: "By the sea" },
            { tag: "the author", field: 1, value: "Someone", title: "Holiday 2026", artist: "Someone", comment: "By the sea" },
            { tag: "the title emptied", field: 0, value: "", title: "", artist: "Me", comment: "By the sea" },
            { tag: "the comments", field: 7, value: "Rainy", title: "Holiday 2026", artist: "Me", comment: "Rainy" }
        ];
    }

    function test_changedMetadataFieldsAreWritten(data) {
        var folder = openOptions("ui_tagged.mp4");
        mouseClick(window.optionWindow.editMetadataButton);
        var metadata = window.global.convertMediaInfoWindow;
        tryVerify(function () { return metadata.visible; }, patience);
        // The form starts from the file's own tags.
        compare(metadata.form.inputs[0].text, "Holiday 2026");
        compare(metadata.form.inputs[1].text, "Me");
        compare(metadata.form.inputs[7].text, "By the sea");
        if (data.field >= 0)
            metadata.form.inputs[data.field].text = data.value;
        metadata.close();
        mouseClick(window.optionWindow.convertButton);
        convertEnded.wait(patience);
        compare(convertEnded.signalArguments[0][0], 0);
        var output = folder + "/ui_tagged.mp4";
        compare(uiTest.formatTag(output, "title"), data.title);
        compare(uiTest.formatTag(output, "artist"), data.artist);
        compare(uiTest.formatTag(output, "comment"), data.comment);

        // The next conversion starts from the file's tags again.
        window.convertTo(0, 0);
        compare(metadata.form.inputs[1].text, "Me");
        compare(Object.keys(metadata.changedTags()).length, 0);
        window.optionWindow.close();
    }

    function test_progressText_data() {
        return [
            { tag: "start", value: 0, text: "0% converted" },
            { tag: "whole percent, never rounded up", value: 0.996, text: "99% converted" },
            { tag: "a fraction just short in binary", value: 0.29, text: "29% converted" },
            { tag: "done", value: 1.0, text: "100% converted" }
        ];
    }

    function test_progressText(data) {
        createMainWindow();
        var progress = window.makeConverttingWindow();
        convertController.convertStarted();
        convertController.convertProgressChanged(data.value);
        compare(progress.progress.value, data.value);
        compare(progress.progressText.text, data.text);
    }

    function test_progressWindowStates_data() {
        return [
            { tag: "success", code: 0, status: "success", showInFinder: true },
            { tag: "cancelled", code: 1, status: "cancel", showInFinder: false },
            { tag: "failed", code: 2, status: "failure", showInFinder: false }
        ];
    }

    function test_progressWindowStates(data) {
        createMainWindow();
        var progress = window.makeConverttingWindow();
        compare(progress.status, "none");
        verify(!progress.showInFinderButton.visible);

        convertController.convertStarted();
        compare(progress.status, "convertting");
        compare(progress.cancelButton.text, "Cancel");
        convertController.convertEnded(data.code);
        compare(progress.status, data.status);
        compare(progress.showInFinderButton.visible, data.showInFinder);
        compare(progress.cancelButton.text, "OK");

        // The next conversion starts over.
        convertController.convertProgressChanged(0.5);
        convertController.convertStarted();
        compare(progress.status, "convertting");
        verify(!progress.showInFinderButton.visible);
        compare(progress.progress.value, 0);
        compare(progress.cancelButton.text, "Cancel");
    }

    // A conversion that runs long enough to be interrupted; its folder.
    function startLongConversion() {
        var folder = openOptions("av_5s.mp4");
        chooseResolution("1920x1080(FHD)");
        mouseClick(window.optionWindow.convertButton);
        convertStarted.wait(patience);
        verify(convertController.isConvertting());
        return folder;
    }

    function test_cancelStopsTheConversion() {
        var folder = startLongConversion();
        var progress = window.converttingWindow;
        mouseClick(progress.cancelButton);
        verify(!progress.visible, "the window closes at once");
        verify(!progress.isShow);
        compare(convertEnded.count, 1, "the cancel is reported at once");
        compare(convertEnded.signalArguments[0][0], 1);
        verify(!convertController.isConvertting());
        compare(progress.status, "cancel");
        compare(progress.cancelButton.text, "OK");
        verify(!progress.visible);
        // Never "100 %" for a conversion that did not finish, and nothing of
        // it on disk.
        verify(progress.progress.value < 1);
        verify(!progress.progressText.visible);
        compare(progress.outcomeText.text, "Cancelled");
        verify(!progress.showInFinderButton.visible);
        verify(window.playBar.toolBar.convertButton.iconButton.enabled, "Convert is back");
        // The stopped worker drops its hidden file once its last step is done.
        tryVerify(function () { return uiTest.filesIn(folder).length === 0; }, patience);
    }

    function test_failedStartAfterASuccessShowsOnlyTheFailure() {
        createMainWindow();
        var records = addCopies("ui_clip_2s.mp4", ["first.mp4"]);
        playRecord(records[0]);
        var folder = uiTest.newFolder();
        Settings.setConvertSavePath(folder);
        window.convertTo(0, 0);
        mouseClick(window.optionWindow.convertButton);
        convertEnded.wait(patience);
        var progress = window.converttingWindow;
        compare(progress.status, "success");
        compare(progress.progressText.text, "100% converted");
        verify(progress.showInFinderButton.visible);

        // The file is gone before the next conversion: it cannot start.
        verify(uiTest.removeFile(records[0].path()));
        convertStarted.clear();
        convertEnded.clear();
        window.convertTo(0, 7);
        window.optionWindow.nameInput.text = "second";
        mouseClick(window.optionWindow.convertButton);
        compare(convertEnded.count, 1, "a failed start ends at once");
        compare(convertEnded.signalArguments[0][0], 2);
        verify(progress.visible);
        compare(progress.fileName, "second");
        compare(progress.status, "failure");
        compare(progress.outcomeText.text, "Conversion failed");
        verify(progress.reasonText.visible);
        verify(progress.reasonText.text.length > 0);
        verify(!progress.progressText.visible, "no percentage with a failure");
        compare(progress.progress.value, 0);
        verify(!progress.showInFinderButton.visible);
        compare(progress.cancelButton.text, "OK");
        wait(0);
        compare(convertStarted.count, 0);
        compare(uiTest.filesIn(folder), ["first.mp4"]);
        verify(window.playBar.toolBar.convertButton.iconButton.enabled);
        progress.close();
    }

    function test_convertIsOffWhileAConversionRuns() {
        startLongConversion();
        var progress = window.converttingWindow;
        var fileName = progress.fileName;
        verify(!window.playBar.toolBar.convertButton.iconButton.enabled, "the play bar's Convert");
        verify(!window.mainMenu.formatMenu.enabled, "the Convert menu");
        // A second request (a key or a stale menu) changes nothing.
        window.convertTo(0, 7);
        verify(!window.optionWindow.visible);
        compare(progress.fileName, fileName);
        compare(progress.status, "convertting");
        verify(convertController.isConvertting());

        mouseClick(progress.cancelButton);
        convertEnded.wait(patience);
        verify(window.playBar.toolBar.convertButton.iconButton.enabled);
        verify(window.mainMenu.formatMenu.enabled);
    }

    function test_closingTheProgressWindowStopsTheConversion() {
        startLongConversion();
        var progress = window.converttingWindow;
        progress.close();
        verify(!progress.isShow, "full screen does not bring it back");
        convertEnded.wait(patience);
        compare(convertEnded.signalArguments[0][0], 1);
    }

    function test_closingTheMainWindowWhileConvertingAsksFirst_data() {
        return [
            { tag: "closing the window", byMenu: false },
            { tag: "the Exit command", byMenu: true }
        ];
    }

    function test_closingTheMainWindowWhileConvertingAsksFirst(data) {
        startLongConversion();
        if (data.byMenu)
            chooseMenuItem("&File", "Exit");
        else
            window.close();
        verify(window.visible, "the window stays");
        var dialog = window.global.closingAppWhileIsConverttingDialog;
        tryVerify(function () { return dialog.visible; }, patience);
        // Cancel leaves the conversion running.
        dialog.reject();
        tryVerify(function () { return !dialog.visible; }, patience);
        verify(convertController.isConvertting());
        verify(window.visible);
    }

    function test_fullScreenHidesAndRestoresTheProgressWindow() {
        createMainWindow();
        var progress = window.makeConverttingWindow();
        progress.isShow = true;
        progress.show();
        tryVerify(function () { return progress.visible; }, patience);
        window.fullScreenSlot();
        verify(!progress.visible);
        window.fullScreenSlot();
        verify(progress.visible);
        progress.isShow = false;
        progress.hide();
    }
}
