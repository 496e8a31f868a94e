import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The floating control panel: volume, tracks and subtitles; back,
// play/pause and forward; snapshot, convert and full screen; below them the
// elapsed time, the seek slider and the length.
Frame {
    id: playBar

    property alias audioSubtitleBar: audioSubtitle
    property alias playbackBar: playback
    property alias toolBar: tool
    property alias formatMenu: tool.formatMenu

    property alias progressSlider: progressSlider
    property alias playingTime: playingTime
    property alias mediaLength: mediaLength
    property alias seekPreview: seekPreview

    padding: 0
    topPadding: 10
    bottomPadding: 10

    background: Rectangle {
        color: Qt.rgba(0.1, 0.1, 0.1, 0.8)
        radius: 5
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            VPPlayBarVolumeSubtitle {
                id: audioSubtitle

                Layout.preferredWidth: 150
                Layout.preferredHeight: 30
            }
            Item { Layout.fillWidth: true }
            VPPlayBarPlayback {
                id: playback

                Layout.preferredWidth: 150
                Layout.preferredHeight: 30
            }
            Item { Layout.fillWidth: true }
            VPPlayBarTool {
                id: tool

                Layout.preferredWidth: 130
                Layout.preferredHeight: 30
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Label {
                id: playingTime

                // At least the space of "00:00:00", so the slider does not
                // move when the text changes.
                Layout.preferredWidth: Math.max(30, timeMetrics.width)
                horizontalAlignment: Text.AlignRight
                color: "white"
                text: "00:00:00"
            }

            VPSlider {
                id: progressSlider

                Layout.fillWidth: true
                from: 0
                to: 1.0
                value: 0
                enabled: playController.mediaLoaded
                onMoved: playController.setProgress(value)
            }

            Label {
                id: mediaLength

                Layout.preferredWidth: Math.max(30, timeMetrics.width)
                color: "white"
                text: "00:00:00"
            }
        }
    }

    // The window's pointer, at point in the play bar's coordinates; the
    // preview shows while it is over the seek slider.
    function pointerMoved(point) {
        var inSlider = progressSlider.mapFromItem(playBar, point.x, point.y);
        seekPreview.pointerX = inSlider.x;
        seekPreview.hovered = visible && progressSlider.contains(inSlider);
    }

    function pointerLeft() {
        seekPreview.hovered = false;
    }

    VPSeekPreview {
        id: seekPreview

        slider: progressSlider
    }

    TextMetrics {
        id: timeMetrics

        font: playingTime.font
        text: "00:00:00"
    }

    // What the bar shows with nothing loaded.
    function showEmpty() {
        playback.status = "None";
        progressSlider.value = 0;
        playingTime.text = "00:00:00";
        mediaLength.text = "00:00:00";
    }

    Connections {
        target: playController

        function onMediaChanged() {
            if (!playController.hasMedia()) {
                playBar.showEmpty();
                return;
            }
            // A new file: its length, and where it resumes.
            mediaLength.text = playController.totalTime();
            progressSlider.value = playController.progress;
            playingTime.text = playController.playingTime();
        }
        function onPlayPaused() {
            // Paused from elsewhere too (the desktop's media controls).
            if (playback.status === "Playing" && !playController.isPlaying())
                playback.status = "Pause";
        }
        function onProgressChanged() {
            // A drag in progress decides where the handle is.
            if (!progressSlider.pressed)
                progressSlider.value = playController.progress;
            playingTime.text = playController.playingTime();
        }
        function onPlayStarted() {
            mediaLength.text = playController.totalTime();
            playback.status = "Playing";
        }
        function onPlayEnded() {
            playback.status = "None";
            progressSlider.value = playController.asPlayerProgress();
            playingTime.text = playController.asplayingTime();
        }
        function onVolumeChanged() {
            audioSubtitle.volumeSlider.value = playController.getVolume();
        }
    }
}
