#include "VPStateStore.h"

#include "VPModle.h"
#include "VPPlayController.h"
#include "VPSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

VPStateStore::VPStateStore(VPModle *playlist, VPModle *recentFiles, VPPlayController *playController, QObject *parent)
    : QObject(parent), m_playlist(playlist), m_recentFiles(recentFiles), m_playController(playController)
{
    // Not restarted by further changes: a steady stream of them (a volume
    // drag) still reaches the store every DebounceMs.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(DebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &VPStateStore::storeNow);

    for (VPModle *list : {playlist, recentFiles}) {
        if (list)
            connect(list, &VPModle::contentChanged, this, &VPStateStore::scheduleStore);
    }
    if (playController) {
        connect(playController, &VPPlayController::volumeChanged, this, &VPStateStore::scheduleStore);
        connect(playController, &VPPlayController::storedStateChanged, this, &VPStateStore::scheduleStore);
        // A new file playing, a pause, an end: where it is now.
        connect(playController, &VPPlayController::playStarted, this, &VPStateStore::scheduleStore);
        connect(playController, &VPPlayController::playPaused, this, &VPStateStore::scheduleStore);
        connect(playController, &VPPlayController::playEnded, this, &VPStateStore::scheduleStore);
        connect(playController, &VPPlayController::progressChanged, this, &VPStateStore::onPlayProgress);
    }
}

void VPStateStore::forget()
{
    m_debounce.stop();
    disconnect();
    for (QObject *source : {static_cast<QObject *>(m_playlist.data()), static_cast<QObject *>(m_recentFiles.data()),
                            static_cast<QObject *>(m_playController.data()), static_cast<QObject *>(m_window.data())}) {
        if (source)
            source->disconnect(this);
    }
    m_playlist = nullptr;
    m_recentFiles = nullptr;
    m_playController = nullptr;
    m_window = nullptr;
}

void VPStateStore::scheduleStore()
{
    if (!m_debounce.isActive())
        m_debounce.start();
}

void VPStateStore::storeNow()
{
    m_debounce.stop();
    // Each save path writes its keys and syncs; QSettings replaces the file
    // as a whole (a temporary file renamed over it).
    if (m_playlist)
        m_playlist->serialize();
    if (m_recentFiles)
        m_recentFiles->serialize();
    if (m_playController)
        m_playController->serialize();
    if (m_windowGeometry.isValid()) {
        QSettings &settings = VPSettings::settings();
        settings.setValue(QString::fromLatin1(WindowGeometryKey), m_windowGeometry);
        settings.sync();
    }
    m_storedSecond = m_progressSecond;
    ++m_storeCount;
    emit stored();
}

void VPStateStore::onPlayProgress(int seconds)
{
    m_progressSecond = seconds;
    // Measured in the file's own time, not by a clock: the reports can
    // reach this thread late (a busy start-up), and a pause stops them. On
    // a grid (10 s, 20 s, ...), so that stores made for other changes do not
    // put it off; a seek of PlaybackSeconds or more is stored as soon.
    if (seconds / PlaybackSeconds != m_storedSecond / PlaybackSeconds
        || qAbs(seconds - m_storedSecond) >= PlaybackSeconds)
        storeNow();
}

void VPStateStore::trackWindow(QWindow *window)
{
    if (m_window)
        m_window->disconnect(this);
    m_window = window;
    if (!window)
        return;
    const QRect stored = storedWindowGeometry();
    if (stored.isValid()) {
        for (const QScreen *screen : QGuiApplication::screens()) {
            // At least a corner of the title bar must be reachable.
            if (screen->availableGeometry().intersects(QRect(stored.topLeft(), QSize(stored.width(), 40)))) {
                window->setGeometry(stored);
                break;
            }
        }
    }
    m_windowGeometry = window->geometry();
    connect(window, &QWindow::xChanged, this, &VPStateStore::onWindowGeometryChanged);
    connect(window, &QWindow::yChanged, this, &VPStateStore::onWindowGeometryChanged);
    connect(window, &QWindow::widthChanged, this, &VPStateStore::onWindowGeometryChanged);
    connect(window, &QWindow::heightChanged, this, &VPStateStore::onWindowGeometryChanged);
}

void VPStateStore::onWindowGeometryChanged()
{
    if (!m_window || m_window->windowStates() != Qt::WindowNoState)
        return;
    const QRect geometry = m_window->geometry();
    if (geometry == m_windowGeometry)
        return;
    m_windowGeometry = geometry;
    scheduleStore();
}

QRect VPStateStore::storedWindowGeometry()
{
    const QRect stored = VPSettings::settings().value(QString::fromLatin1(WindowGeometryKey)).toRect();
    return stored.isValid() && stored.width() > 0 && stored.height() > 0 ? stored : QRect();
}
