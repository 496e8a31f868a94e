import QtQuick
import QtTest
import QtQuick.Controls

// The window's keys (space, the arrows) give way to the control that has
// the keyboard focus, in the main window and in the other windows.
UiTestCase {
    name: "Keys"

    function openOptions() {
        createMainWindow();
        playFile("av_5s.mp4");
        playController.pause();
        tryVerify(function () { return !playController.isPlaying(); }, patience);
        window.convertTo(0, 0);
        var options = window.optionWindow;
        tryVerify(function () { return options.visible; }, patience);
        activate(options);
        return options;
    }

    function test_upAndDownWithTheNameFieldFocusedChangeOnlyTheField() {
        var options = openOptions();
        var field = options.nameInput;
        playController.setVolume(1.0);
        var position = playController.asplayingTime();
        field.forceActiveFocus();
        field.cursorPosition = 2;
        keyClick(Qt.Key_Up);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_X);
        keyClick(Qt.Key_Space);
        fuzzyCompare(playController.getVolume(), 1.0, 1e-9);
        verify(!playController.isPlaying(), "space typed into the field does not play");
        compare(playController.asplayingTime(), position);
        verify(field.text.indexOf("x ") >= 0, field.text);
        options.close();
    }

    function test_upAndDownWithTheSizesFocusedChooseASize() {
        var options = openOptions();
        var sizes = options.options;
        verify(sizes.count > 2);
        sizes.currentIndex = 0;
        sizes.forceActiveFocus();
        playController.setVolume(1.0);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Up);
        compare(sizes.currentIndex, 1);
        fuzzyCompare(playController.getVolume(), 1.0, 1e-9);
        options.close();
    }

    function test_spacePressesTheFocusedDialogButton() {
        createMainWindow();
        addCopies("ui_clip_2s.mp4", ["a.mp4", "b.mp4"]);
        playFile("av_5s.mp4");
        window.playlist.clearRows();
        var dialog = window.playlist.clearAllDialog;
        tryVerify(function () { return dialog.opened; }, patience);
        var cancel = dialog.standardButton(Dialog.Cancel);
        verify(cancel);
        cancel.forceActiveFocus();
        keyClick(Qt.Key_Space);
        tryVerify(function () { return !dialog.visible; }, patience, "Space pressed Cancel");
        compare(playlistModle.mediasCount(), 3);
        verify(playController.isPlaying(), "and did not pause the film");
        compare(window.playBar.playbackBar.status, "Playing");
    }

    function test_theWindowKeysWorkWhereNoControlTakesThem() {
        createMainWindow();
        playFile("av_5s.mp4");
        playController.setVolume(1.0);
        keyClick(Qt.Key_Up);
        fuzzyCompare(playController.getVolume(), 1.1, 1e-9);
        keyClick(Qt.Key_Space);
        compare(window.playBar.playbackBar.status, "Pause");
        tryVerify(function () { return !playController.isPlaying(); }, patience);
    }
}
