#include "DiskAudioGrowth.h"

#include "PlayerTestSupport.h"

#include <sys/stat.h>

DiskAudioGrowth::DiskAudioGrowth(std::string path) : m_path(std::move(path))
{
    m_thread = std::thread([this] { run(); });
}

DiskAudioGrowth::~DiskAudioGrowth()
{
    stop();
}

void DiskAudioGrowth::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

int64_t DiskAudioGrowth::sizeBy(int64_t atUs) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const Sample &sample : m_samples) {
        if (sample.atUs >= atUs)
            return sample.size;
    }
    // Seen no more growth since: the last size is the one it had.
    return m_samples.empty() ? -1 : m_samples.back().size;
}

void DiskAudioGrowth::run()
{
    int64_t last = -1;
    while (!m_stop) {
        // Read the clock after the size: the size is then one the file had
        // reached by that time.
        struct stat info {};
        const int64_t size = stat(m_path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
        const int64_t atUs = steadyUs();
        if (size != last) {
            last = size;
            std::lock_guard<std::mutex> guard(m_mutex);
            m_samples.push_back({atUs, size});
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
