import QtQuick
import Qt.labs.platform 1.1 as Native
import VPModule 1.0

// The menu bar and its commands. The desktop shows it where it offers a
// global menu; elsewhere VPWindowMenuBar draws the same menus inside the
// window, item for item, from this one.
Native.MenuBar {
    id: menuBar

    // The Convert menu (the play bar pops up one of the same kind).
    property alias formatMenu: convertMenu
    // Whether a file is loaded; the main window keeps it up to date.
    property bool hasMedia: false
    // A conversion runs: the Convert menu waits for it to end.
    property bool converting: false
    // The recent-files list as the menus show it: reloadRecentMenu() makes
    // them read it again (the list model sends no change notifications).
    property var recentModel: recentlyModle
    property int recentCount: recentlyModle.mediasCount()

    signal closePlayer()

    function reloadRecentMenu() {
        recentModel = null;
        recentModel = recentlyModle;
        recentCount = recentlyModle.mediasCount();
    }

    function openRecent(index) {
        var record = recentlyModle.mediaAtIndex(index);
        // A file that went away or broke says so and changes nothing.
        var problem = Utility.openProblem(record.path());
        if (problem !== 0) {
            record.setOpenFailed(true);
            Utility.showOpenProblem(record.path(), problem);
            return;
        }
        var entry = playlistModle.addMediaInfo(record);
        playlistModle.setCurrentMedia(entry);
        playlist.reloadPlaylist();
        mainWindow.playMediaWithMediaInfo(entry, false);
    }

    function showWindow(window) {
        window.show();
        window.raise();
        window.requestActivate();
    }

    // Keys that the main window handles in every window of the application
    // are only shown (keyHint), not given to the item: the item would take
    // them from the window.
    component Command: Native.MenuItem {
        property string keyHint
    }

    Native.Menu {
        id: fileMenu

        title: qsTr("&File")

        Command {
            text: qsTr("Open...")
            shortcut: "Ctrl+O"
            onTriggered: global.fileDialog.open()
        }

        Native.Menu {
            id: recentMenu

            title: qsTr("Recent Files")
            enabled: menuBar.recentCount > 0

            Instantiator {
                model: menuBar.recentModel
                delegate: Command {
                    text: model.name
                    onTriggered: menuBar.openRecent(index)
                }
                onObjectAdded: (index, item) => recentMenu.insertItem(index, item)
                onObjectRemoved: (index, item) => recentMenu.removeItem(item)
            }

            Native.MenuSeparator {}

            Command {
                text: qsTr("Clear Recent Files")
                onTriggered: {
                    recentlyModle.clear();
                    menuBar.reloadRecentMenu();
                }
            }
        }

        Native.MenuSeparator {}

        Command {
            text: qsTr("Exit")
            onTriggered: {
                menuBar.closePlayer();
                // A running conversion keeps the window open and asks first.
                if (!convertController.isConvertting())
                    Qt.quit();
            }
        }
    }

    VPFormatMenu {
        id: convertMenu

        enabled: menuBar.hasMedia && !menuBar.converting
    }

    Native.Menu {
        title: qsTr("&Playback")

        Command {
            text: qsTr("Play")
            keyHint: "space"
            enabled: menuBar.hasMedia
            onTriggered: playBar.playbackBar.startPlaying()
        }
        Command {
            text: qsTr("Stop")
            shortcut: "Ctrl+s"
            enabled: menuBar.hasMedia
            onTriggered: {
                mainWindow.shouldPlayNext = false;
                playController.stop();
            }
        }
        Command {
            text: qsTr("Step Forward")
            keyHint: "right"
            enabled: menuBar.hasMedia
            onTriggered: playController.forward()
        }
        Command {
            text: qsTr("Step Backward")
            keyHint: "left"
            enabled: menuBar.hasMedia
            onTriggered: playController.backward()
        }
        Command {
            text: qsTr("Next Frame")
            keyHint: "."
            enabled: menuBar.hasMedia
            onTriggered: mainWindow.stepFrame(true)
        }
        Command {
            text: qsTr("Previous Frame")
            keyHint: ","
            enabled: menuBar.hasMedia
            onTriggered: mainWindow.stepFrame(false)
        }
        Command {
            text: qsTr("Volume+")
            keyHint: "up"
            onTriggered: playController.increaseVolume()
        }
        Command {
            text: qsTr("Volume-")
            keyHint: "down"
            onTriggered: playController.decreaseVolume()
        }

        Native.Menu {
            title: qsTr("Rotate")
            enabled: menuBar.hasMedia

            Command {
                text: qsTr("Rotate Left")
                onTriggered: playController.rotateLeft()
            }
            Command {
                text: qsTr("Rotate Right")
                onTriggered: playController.rotateRight()
            }
            Command {
                text: qsTr("Flip Horizontal")
                onTriggered: playController.flipHorizontal()
            }
            Command {
                text: qsTr("Flip Vertical")
                onTriggered: playController.flipVertical()
            }
            Command {
                text: qsTr("Reset")
                onTriggered: playController.rotateReset()
            }
        }

        // The title tells the mode in use; it holds for every file played.
        Native.Menu {
            title: [qsTr("Deinterlace: Auto"), qsTr("Deinterlace: On"),
                    qsTr("Deinterlace: Off")][playController.deinterlaceMode]

            Command {
                text: qsTr("Auto")
                onTriggered: playController.deinterlaceMode = 0
            }
            Command {
                text: qsTr("On")
                onTriggered: playController.deinterlaceMode = 1
            }
            Command {
                text: qsTr("Off")
                onTriggered: playController.deinterlaceMode = 2
            }
        }

        Command {
            text: qsTr("Take Snapshot")
            enabled: menuBar.hasMedia
            onTriggered: playController.saveSnapshot()
        }
        Command {
            text: qsTr("Show Snapshot in Explore")
            onTriggered: global.opener.openLocal(Settings.snapshotPath())
        }
    }

    Native.Menu {
        title: qsTr("&Window")

        Command {
            text: qsTr("Show Media Info")
            onTriggered: menuBar.showWindow(global.makeMediaInfoWindow())
        }
        Command {
            text: qsTr("Enter Full Screen")
            onTriggered: mainWindow.fullScreenSlot()
        }
    }

    Native.Menu {
        title: qsTr("&Help")

        Command {
            text: qsTr("About Tavrel Video Player")
            onTriggered: menuBar.showWindow(global.makeAboutWindow())
        }

        Native.MenuSeparator {}

        Command {
            text: qsTr("User Guide")
            onTriggered: global.opener.open(Define.linkGuide())
        }

        Native.MenuSeparator {}

        Command {
            text: qsTr("Show Log in Explorer")
            onTriggered: global.opener.openLocal(Settings.logPath())
        }
        Command {
            text: qsTr("Feedback and Support")
            onTriggered: global.opener.open(Define.linkSupport())
        }
        Command {
            text: qsTr("Version Checking")
            onTriggered: updateChecker.checkUpdate(true)
        }
    }
}
