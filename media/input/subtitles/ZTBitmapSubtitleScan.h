#pragma once

#include "ZTSubtitleCue.h"
#include "ZTThread.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Reads one bitmap subtitle stream of a file from start to end on a thread of
// its own, with a file source of its own, and keeps the cues it decodes. The
// player's demuxer is left alone, and a cue stays known however the player
// seeks. A scan reads far faster than pictures are shown.
class ZTBitmapSubtitleScan : public ZTThread {
public:
    // streamIndex: the container's index of the subtitle stream.
    ZTBitmapSubtitleScan(const std::string &path, int streamIndex);
    // Stops the scan and waits for its thread.
    ~ZTBitmapSubtitleScan() override;

    // Starts reading; false when no thread could be made.
    bool begin();
    // The cue on show at timeUs (container time line), or null. Waits at
    // most waitMs for the scan to read past timeUs, so that a cue that
    // began before it is known.
    std::shared_ptr<const ZTSubtitleCue> cueAt(int64_t timeUs, int waitMs);
    // The frame the pictures are placed on; 0 x 0 while unknown.
    void canvasSize(int *width, int *height);
    // Whether the stream has been read to its end (or could not be read).
    bool isFinished();
    int cueCount();

    void run(void *argument) override;

private:
    void addCues(std::vector<ZTSubtitleCue> &cues, int64_t readUpTo, int canvasWidth, int canvasHeight);
    void finish();

    // Set in the constructor, read-only after.
    const std::string m_path;
    const int m_streamIndex;
    // Atomic, any thread.
    std::atomic<bool> m_stop;
    std::mutex m_mutex;
    std::condition_variable m_progress;
    // All below guarded by m_mutex. Cues in order of their start.
    std::vector<std::shared_ptr<const ZTSubtitleCue>> m_cues;
    int64_t m_readUpTo;
    bool m_finished;
    int m_canvasWidth;
    int m_canvasHeight;
};
