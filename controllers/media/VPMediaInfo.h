#pragma once

#include "ZTObject.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <atomic>

// One media file as the lists and the UI see it: its URL, the stored
// playback state and five display texts filled when a VPMedia opens the
// file. Its file (key()) is its identity: there is one living record per
// file (VPMediaRecords), shared by reference count between the playlist,
// the recent-files list and the player; media adapters only borrow it.
class VPMediaInfo : public QObject, public ZTObject {
    Q_OBJECT
public:
    explicit VPMediaInfo(const QUrl &url = QUrl(), QObject *parent = nullptr);
    // Copies every stored field and display text (not the parent). The copy
    // stays out of the record table while the original lives.
    VPMediaInfo(const VPMediaInfo &other);
    ~VPMediaInfo() override;

    // Copies every stored field and display text from other; the file stays.
    void copyFieldsFrom(const VPMediaInfo &other);

    // The canonical absolute path of the file (VPMediaRecords::keyOf).
    QString key() const { return m_key; }
    // The stored state as the settings store keeps it (every stored field
    // and the file's path), and the reverse (all but the path).
    QJsonObject storedState() const;
    void restoreState(const QJsonObject &state);

    Q_INVOKABLE bool isExist() const;
    // Played to its end (cleared by the next play).
    Q_INVOKABLE bool isEnded() const { return ended() != 0; }
    // The file was tried and could not be played (not stored; a later
    // successful open clears it). Lists grey such entries and skip them.
    Q_INVOKABLE bool openFailed() const { return m_openFailed; }
    Q_INVOKABLE void setOpenFailed(bool failed) { m_openFailed = failed; }
    // Exists and has not failed to open.
    Q_INVOKABLE bool isPlayable() const { return !m_openFailed && isExist(); }
    Q_INVOKABLE QString fileName() const;
    Q_INVOKABLE QString baseName() const;
    Q_INVOKABLE QString path() const;
    Q_INVOKABLE QString resolution() const { return m_resolution; }
    Q_INVOKABLE QString fps() const { return m_fps; }
    Q_INVOKABLE QString dataRate() const { return m_dataRate; }
    Q_INVOKABLE QString dataSize() const { return m_dataSize; }
    Q_INVOKABLE QString format() const { return m_format; }

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    // Playback position in microseconds. The player's threads write it while
    // the settings store reads it on the main thread.
    float position() const { return m_position.load(std::memory_order_relaxed); }
    void setPosition(float position) { m_position.store(position, std::memory_order_relaxed); }
    int ended() const { return m_ended.load(std::memory_order_relaxed); }
    void setEnded(int ended) { m_ended.store(ended, std::memory_order_relaxed); }
    // The audio track chosen for the file (n-th audio stream), -1 for the
    // file's own default.
    int audioIndex() const { return m_audioIndex; }
    void setAudioIndex(int index) { m_audioIndex = index; }
    // The subtitle choice: the file's own track subtitleTrack() when it is
    // not -1, else the loaded file subtitleIndex() (an index into
    // subtitleFiles(); -1 or an index past them for none).
    int subtitleIndex() const { return m_subtitleIndex; }
    // Chooses a loaded file (-1: none).
    void setSubtitleIndex(int index)
    {
        m_subtitleIndex = index;
        m_subtitleTrack = -1;
    }
    int subtitleTrack() const { return m_subtitleTrack; }
    // Chooses the file's own track n (counted among its subtitle tracks).
    void setSubtitleTrack(int track)
    {
        m_subtitleTrack = track < 0 ? -1 : track;
        if (track >= 0)
            m_subtitleIndex = -1;
    }
    // The choice in a stored entry: "VideoPlayerKey-subchoice" {"kind":
    // "none" | "track" | "file", "index"}, and for builds that know only
    // the loaded files "VideoPlayerKey-sub" (-1 unless a file is chosen).
    void writeSubtitleChoice(QJsonObject &entry) const;
    // From the choice member, or from "VideoPlayerKey-sub" in entries
    // written before it.
    void readSubtitleChoice(const QJsonObject &entry);
    QStringList subtitleFiles() const { return m_subtitleFiles; }
    void setSubtitleFiles(const QStringList &files) { m_subtitleFiles = files; }
    void appendSubtitleFile(const QString &file) { m_subtitleFiles.append(file); }

    void setDisplayTexts(const QString &resolution, const QString &fps, const QString &dataRate,
                         const QString &dataSize, const QString &format);

private:
    VPMediaInfo &operator=(const VPMediaInfo &) = delete;

    // GUI thread only, as is every field but the two atomics.
    QUrl m_url;
    QString m_key;
    // Atomic, any thread: the player's threads report position and end.
    std::atomic<float> m_position{0};
    std::atomic<int> m_ended{0};
    int m_audioIndex = -1;
    int m_subtitleIndex = 0;
    int m_subtitleTrack = -1;
    QStringList m_subtitleFiles;
    bool m_openFailed = false;
    QString m_resolution;
    QString m_fps;
    QString m_dataRate;
    QString m_dataSize;
    QString m_format;
};
