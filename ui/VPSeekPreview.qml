import QtQuick
import QtQuick.Controls
import VPThumbnail 1.0

// The preview above the seek slider: a small picture of where a click would
// go (display aspect, file rotation applied) and the time there. It follows
// the pointer, or the handle while it is dragged, keeps the last picture up
// until the next one is ready, and stays inside the window at both ends of
// the slider. Audio alone shows the time only.
Item {
    id: preview

    // The seek slider it belongs to.
    property Slider slider: null
    // The pointer is over the slider, at pointerX in the slider's coordinates.
    property bool hovered: false
    property real pointerX: 0
    // Width of the picture.
    property int pictureWidth: 160
    // Slider position (0 to 1) the preview shows.
    readonly property real fraction: slider && slider.pressed ? slider.position : fractionAt(pointerX)
    readonly property bool active: slider !== null && slider.visible && slider.enabled
                                   && (hovered || slider.pressed) && playController.hasMedia()
    readonly property real pictureHeight: thumbnails.pictureSize.width > 0
        ? Math.round(pictureWidth * thumbnails.pictureSize.height / thumbnails.pictureSize.width)
        : Math.round(pictureWidth * 9 / 16)
    // Space kept from the window's edges, and above the slider.
    readonly property int margin: 4
    readonly property int gap: 8

    property alias source: thumbnails
    property alias picture: picture
    property alias timeLabel: timeLabel

    visible: false
    z: 100
    width: box.width
    height: box.height

    // The slider position under x, as a click there would set it.
    function fractionAt(x) {
        if (!slider)
            return 0;
        var handleWidth = slider.handle ? slider.handle.width : 0;
        var extent = slider.availableWidth - handleWidth;
        if (extent <= 0)
            return 0;
        return Math.max(0, Math.min(1, (x - slider.leftPadding - handleWidth / 2) / extent));
    }

    function pointerInSlider() {
        if (!slider.pressed)
            return pointerX;
        var handleWidth = slider.handle ? slider.handle.width : 0;
        return slider.leftPadding + slider.visualPosition * (slider.availableWidth - handleWidth) + handleWidth / 2;
    }

    // Previews the file that plays; nothing when none does.
    function followPlayingFile() {
        var url = playController.hasMedia() ? playController.playingMediaUrl() : "";
        if (String(thumbnails.url) !== String(url))
            thumbnails.url = url;
    }

    function place() {
        var pointer = slider.mapToItem(parent, pointerInSlider(), 0);
        var windowOrigin = parent.mapFromItem(null, 0, 0);
        var windowWidth = preview.Window.width;
        var left = pointer.x - width / 2;
        x = Math.max(windowOrigin.x + margin, Math.min(windowOrigin.x + windowWidth - width - margin, left));
        y = Math.max(windowOrigin.y + margin, pointer.y - height - gap);
    }

    function update() {
        if (!active || !thumbnails.ready) {
            visible = false;
            return;
        }
        timeLabel.text = thumbnails.timeTextAt(fraction);
        thumbnails.requestAt(fraction);
        place();
        visible = true;
    }

    // The file may have changed or gone without a start (a stop, an unload).
    onHoveredChanged: if (hovered) followPlayingFile()
    onActiveChanged: update()
    onFractionChanged: update()
    onWidthChanged: if (visible) place()
    onHeightChanged: if (visible) place()

    Connections {
        target: playController

        // A new file stops the work for the old one at once.
        function onPlayStarted() { preview.followPlayingFile(); }
    }

    Connections {
        target: thumbnails

        function onOpenedChanged() { preview.update(); }
    }

    VPThumbnailSource {
        id: thumbnails

        thumbnailWidth: Math.round(preview.pictureWidth * Screen.devicePixelRatio)
    }

    Rectangle {
        id: box

        readonly property int padding: 2

        width: thumbnails.hasVideo ? preview.pictureWidth + 2 * padding : timeLabel.implicitWidth + 16
        height: (thumbnails.hasVideo ? preview.pictureHeight + padding : 0) + timeLabel.implicitHeight + 6
        radius: 3
        color: Qt.rgba(0.1, 0.1, 0.1, 0.9)
        border.color: Qt.rgba(1, 1, 1, 0.25)

        VPThumbnailItem {
            id: picture

            x: box.padding
            y: box.padding
            width: preview.pictureWidth
            height: preview.pictureHeight
            visible: thumbnails.hasVideo
            image: thumbnails.image

            // A long key-frame index pass shows how far it got.
            Rectangle { // qmllint disable property
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                height: 2
                width: parent.width * thumbnails.indexProgress
                visible: thumbnails.indexing
                color: Qt.rgba(101 / 255, 193 / 255, 1, 1)
            }
        }

        Label {
            id: timeLabel

            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 3
            color: "white"
        }
    }
}
