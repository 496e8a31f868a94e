import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml
import Qt.labs.platform 1.1 as Native
import VPModule 1.0

// Volume, audio track and subtitle choice. The audio and subtitle menus are
// built from the play controller's stream lists each time they open.
Item {
    id: bar

    property int iconSize: 14
    property double vol: playController.getVolume()
    // The level to go back to when the speaker is clicked again.
    property double unmutedVolume: 1.0

    property alias volumeSlider: slider
    property alias speakerButton: speaker
    property alias audioButton: audio
    property alias subtitleButton: subtitle
    property alias audioMenu: audioMenu
    property alias subtitleMenu: subtitleMenu
    property alias encodingMenu: encodingMenu

    // The stream lists outlive an unloaded file; its tracks are not offered.
    function openAudioMenu() {
        audioItems.model = null;
        audioItems.model = playController.hasMedia() ? audioStreams : null;
        audioMenu.open(audio);
    }

    // A record that never had a subtitle file still names subtitle 0; with
    // no such entry nothing is shown, and "No Subtitle" says so.
    function someSubtitleChecked() {
        for (var i = 0; i < subtitleItems.count; ++i) {
            if (subtitleItems.objectAt(i).checked)
                return true;
        }
        return false;
    }

    function openSubtitleMenu() {
        subtitleItems.model = null;
        subtitleItems.model = playController.hasMedia() ? subtitleStreams : null;
        noSubtitle.checked = !playController.settedSubtitles() || !someSubtitleChecked();
        encodingItems.model = null;
        encodingItems.model = playController.subtitleEncodings();
        encodingMenu.enabled = playController.canChooseSubtitleEncoding();
        subtitleMenu.open(subtitle);
    }

    function toggleMute() {
        if (slider.value > 0) {
            unmutedVolume = slider.value;
            playController.setVolume(0);
        } else {
            playController.setVolume(unmutedVolume > 0 ? unmutedVolume : 1.0);
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 3

        VPButton {
            id: speaker

            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            image.source: slider.value > 0 ? "qrc:/icon/volume.png" : "qrc:/icon/volume_mute.png"
            iconButton.focusPolicy: Qt.NoFocus
            iconButton.onClicked: bar.toggleMute()
            ToolTip.text: slider.value > 0 ? qsTr("Mute") : qsTr("Unmute")
            ToolTip.visible: iconButton.hovered
            ToolTip.delay: 600
        }

        VPSlider {
            id: slider

            Layout.fillWidth: true
            from: 0.0
            to: Settings.maxVolume()
            stepSize: 0.1
            snapMode: Slider.SnapOnRelease
            value: bar.vol
            onMoved: playController.setVolume(value)
            ToolTip.text: qsTr("Volume %1%").arg(Math.round(value * 100))
            ToolTip.visible: hovered || pressed
            ToolTip.delay: 600
        }

        VPButton {
            id: audio

            Layout.leftMargin: 14
            Layout.preferredWidth: bar.iconSize
            Layout.preferredHeight: bar.iconSize
            image.source: "qrc:/icon/music.png"
            iconButton.onClicked: bar.openAudioMenu()
            ToolTip.text: qsTr("Audio Track")
            ToolTip.visible: iconButton.hovered
            ToolTip.delay: 600
        }

        VPButton {
            id: subtitle

            Layout.leftMargin: 14
            Layout.preferredWidth: bar.iconSize
            Layout.preferredHeight: bar.iconSize
            image.source: "qrc:/icon/subtitle.png"
            iconButton.onClicked: bar.openSubtitleMenu()
            ToolTip.text: qsTr("Subtitle")
            ToolTip.visible: iconButton.hovered
            ToolTip.delay: 600
        }
    }

    Native.Menu {
        id: audioMenu

        onAboutToShow: mainWindow.shouldHidePlayBar = false
        onAboutToHide: mainWindow.shouldHidePlayBar = true

        Instantiator {
            id: audioItems

            model: audioStreams
            delegate: VPMenuItem {
                text: model.name
                tag: index
                checkable: true
                checked: model.current
                // A track that cannot be played keeps the one in use checked.
                onTriggered: {
                    if (!playController.setAudioStreamIndex(tag))
                        mainWindow.showNotice(qsTr("%1 cannot be played").arg(text));
                }
            }
            onObjectAdded: (index, item) => audioMenu.insertItem(index, item)
            onObjectRemoved: (index, item) => audioMenu.removeItem(item)
        }
    }

    Native.Menu {
        id: subtitleMenu

        onAboutToShow: mainWindow.shouldHidePlayBar = false
        onAboutToHide: mainWindow.shouldHidePlayBar = true

        Native.MenuItem {
            id: noSubtitle

            text: qsTr("No Subtitle")
            checkable: true
            checked: !playController.settedSubtitles()
            onTriggered: playController.setSubtitleStreamIndex(-1)
        }

        Native.MenuSeparator {}

        // The file's own tracks by name, then the loaded files by file name.
        Instantiator {
            id: subtitleItems

            model: subtitleStreams
            delegate: VPMenuItem {
                text: model.label
                tag: index
                checkable: true
                checked: model.current
                onTriggered: playController.setSubtitleStreamIndex(tag)
            }
            // After "No Subtitle" and the separator.
            onObjectAdded: (index, item) => subtitleMenu.insertItem(index + 2, item)
            onObjectRemoved: (index, item) => subtitleMenu.removeItem(item)
        }

        Native.MenuItem {
            text: qsTr("Choose Subtitle...")
            onTriggered: global.subtitleDialog.open()
        }

        // How the chosen subtitle file's text is read, when detection got it
        // wrong.
        Native.Menu {
            id: encodingMenu

            title: qsTr("Encoding")

            Instantiator {
                id: encodingItems

                model: playController.subtitleEncodings()
                delegate: Native.MenuItem {
                    text: playController.subtitleEncodingText(modelData)
                    checkable: true
                    checked: playController.subtitleEncoding() === modelData.toUpperCase()
                    onTriggered: {
                        if (!playController.setSubtitleEncoding(modelData))
                            global.subtitleErrorDialog.open();
                    }
                }
                onObjectAdded: (index, item) => encodingMenu.insertItem(index, item)
                onObjectRemoved: (index, item) => encodingMenu.removeItem(item)
            }
        }
    }
}
