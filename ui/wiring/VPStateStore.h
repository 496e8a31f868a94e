#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QWindow;
class VPModle;
class VPPlayController;

// Keeps the settings store up to date while the program runs, so that an
// end without a clean exit (killed, logged out, crashed, X gone) loses at
// most the last moments: the playlist with its current entry, positions and
// per-file choices, the recent files, the volume and the main window's
// geometry are stored soon after each change, and the playing file's
// position every PlaybackSeconds of playback. Every store goes through
// the lists' and the controller's own save paths, and QSettings writes the
// file by atomic replacement, so a process killed while writing leaves the
// previous complete file.
class VPStateStore : public QObject {
    Q_OBJECT
public:
    // Changes are gathered this long before one store.
    static constexpr int DebounceMs = 1000;
    static constexpr int PlaybackSeconds = 10;
    static constexpr const char *WindowGeometryKey = "VideoPlayerKey-window-geometry";

    // The objects are borrowed and must outlive this one (or be dropped with
    // forget()).
    VPStateStore(VPModle *playlist, VPModle *recentFiles, VPPlayController *playController, QObject *parent = nullptr);

    // Follows the main window's geometry and gives it the stored one, when
    // that still lies on a screen.
    void trackWindow(QWindow *window);
    // Stops storing and lets go of the objects (before they are destroyed).
    void forget();

    // Stores count so far, for tests.
    int storeCount() const { return m_storeCount; }
    bool isPending() const { return m_debounce.isActive(); }

    // The geometry stored for the main window; empty when none.
    static QRect storedWindowGeometry();

public slots:
    // A change: stores within DebounceMs.
    void scheduleStore();
    // Stores everything now.
    void storeNow();

signals:
    void stored();

private slots:
    void onPlayProgress(int seconds);
    void onWindowGeometryChanged();

private:
    // GUI thread only, as is every field: the play controller's signals
    // arrive queued.
    QPointer<VPModle> m_playlist;
    QPointer<VPModle> m_recentFiles;
    QPointer<VPPlayController> m_playController;
    QPointer<QWindow> m_window;
    // The window's last geometry while it was a normal window (not full
    // screen, not maximised, not minimised).
    QRect m_windowGeometry;
    QTimer m_debounce;
    // Playback position (whole seconds) last reported, and at the last store.
    int m_progressSecond = 0;
    int m_storedSecond = 0;
    int m_storeCount = 0;
};
