#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Watches the file SDL's disk audio driver writes at real-time pace: every
// size it takes, and when (steady clock). A poll that comes late only
// makes the sizes it sees larger, so sizeBy() is an upper bound of what had
// been written at that moment, however busy the machine.
class DiskAudioGrowth {
public:
    explicit DiskAudioGrowth(std::string path);
    ~DiskAudioGrowth();
    DiskAudioGrowth(const DiskAudioGrowth &) = delete;
    DiskAudioGrowth &operator=(const DiskAudioGrowth &) = delete;

    void stop();
    // The size first seen at or after atUs (the last one seen when the file
    // grew no more); -1 when none was seen. Ask after the file is complete.
    int64_t sizeBy(int64_t atUs) const;

private:
    struct Sample {
        int64_t atUs;
        int64_t size;
    };
    void run();

    const std::string m_path;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Sample> m_samples; // guarded by m_mutex
    std::thread m_thread;
};
