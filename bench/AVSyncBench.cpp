// Lip sync as a listener would measure it: plays a clip with a white flash
// and a click at the same instants (bench/avsync.sh makes it) through the
// player's real audio output on SDL's disk driver, and compares when each
// flash is presented with when its click reaches the driver.
//   presented  the steady clock when the player hands the white picture to
//              its outputs
//   heard      the disk driver writes one device period at a time and then
//              waits a period, so a sample at offset d in a write made at t
//              is heard at t + d / byte rate; the writes are seen by
//              watching the file grow
// Prints one line per flash and the offset (presented - heard; positive:
// the picture comes late), its spread and its drift over the run.
// usage: tavrel-avsync-bench CLIP SECONDS AUDIO_FILE
//        (with SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=AUDIO_FILE)

#include "VPMedia.h"
#include "VPMediaInfo.h"

#include "ZTPlayerDelegate.h"
#include "ZTRef.h"
#include "ZTVideoFrame.h"
#include "ZTVideoPlayerControl.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

const int DeviceRate = 44100;
const int DeviceBytesPerFrame = 4; // signed 16-bit stereo
// A click starts where a sample exceeds this after at least QuietFrames of
// near silence.
const int ClickLevel = 4000;
const int QuietLevel = 400;
const int QuietFrames = DeviceRate / 5;

int64_t nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Mean luma of a sparse grid of the picture.
int meanLuma(const ZTVideoFrame *frame)
{
    const AVFrame *picture = frame->avFrame();
    if (!picture || !picture->data[0] || picture->width <= 0 || picture->height <= 0)
        return 0;
    int64_t sum = 0;
    int count = 0;
    for (int y = 0; y < picture->height; y += 8) {
        for (int x = 0; x < picture->width; x += 8) {
            sum += picture->data[0][static_cast<ptrdiff_t>(y) * picture->linesize[0] + x];
            ++count;
        }
    }
    return count ? static_cast<int>(sum / count) : 0;
}

struct Presentation {
    int64_t atUs;
    int64_t frameUs;
    bool white;
};

class FlashWatcher : public ZTPlayerDelegate {
public:
    void onPlayStarted(ZTVideoPlayerControl *) override {}
    void onPlayEnded(ZTVideoPlayerControl *) override { ended = true; }
    void onPlayPaused(ZTVideoPlayerControl *) override {}
    void onPlayProgress(ZTVideoPlayerControl *, int64_t) override {}
    int onVideoFrame(ZTVideoPlayerControl *, const ZTVideoFrame *frame, ZTVideoFrame **, int ordinal) override
    {
        if (ordinal == 0) {
            const Presentation shown{nowUs(), frame->presentationTime(), meanLuma(frame) > 200};
            std::lock_guard<std::mutex> guard(mutex);
            presentations.push_back(shown);
        }
        return -1;
    }
    int onAudioFrame(ZTVideoPlayerControl *, ZTAudioFrame *, ZTAudioFrame **) override { return -1; }

    std::mutex mutex;
    std::vector<Presentation> presentations;
    std::atomic<bool> ended{false};
};

struct Growth {
    int64_t atUs;
    int64_t size;
};

// Notes every size the file takes, polling fast enough to see each write.
class FileGrowthWatcher {
public:
    explicit FileGrowthWatcher(const QString &path) : m_path(path.toStdString())
    {
        m_thread = std::thread([this] { run(); });
    }
    ~FileGrowthWatcher() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    const std::vector<Growth> &growth() const { return m_growth; }

private:
    void run()
    {
        int64_t last = -1;
        while (!m_stop) {
            struct stat info {};
            if (stat(m_path.c_str(), &info) == 0 && info.st_size != last) {
                last = info.st_size;
                m_growth.push_back({nowUs(), last});
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::string m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::vector<Growth> m_growth;
};

// Sample frame indices where a click begins: the first sample above the
// noise after a long quiet, when the click's full level follows within 2 ms.
std::vector<int64_t> clickOnsets(const QByteArray &audio)
{
    std::vector<int64_t> onsets;
    const auto *samples = reinterpret_cast<const int16_t *>(audio.constData());
    const int64_t frames = audio.size() / DeviceBytesPerFrame;
    const auto levelAt = [samples](int64_t i) {
        return std::max(std::abs(samples[2 * i]), std::abs(samples[2 * i + 1]));
    };
    int64_t quiet = 0;
    for (int64_t i = 0; i < frames; ++i) {
        const int level = levelAt(i);
        if (level >= QuietLevel && quiet >= QuietFrames) {
            for (int64_t j = i; j < std::min(frames, i + DeviceRate / 500); ++j) {
                if (levelAt(j) > ClickLevel) {
                    onsets.push_back(i);
                    break;
                }
            }
        }
        quiet = level < QuietLevel ? quiet + 1 : 0;
    }
    return onsets;
}

// When the byte at offset reached the driver: the write that took the file
// past it, plus the byte's distance from the start of that write.
bool heardAt(const std::vector<Growth> &growth, int64_t offset, int64_t *atUs)
{
    for (size_t i = 1; i < growth.size(); ++i) {
        if (growth[i].size > offset && growth[i - 1].size <= offset) {
            const int64_t into = offset - growth[i - 1].size;
            *atUs = growth[i].atUs + into * 1000000 / (DeviceRate * DeviceBytesPerFrame);
            return true;
        }
    }
    return false;
}

struct Statistics {
    double mean = 0, spread = 0, low = 0, high = 0, slopePerMinute = 0;
};

Statistics statisticsOf(const std::vector<std::pair<double, double>> &points)
{
    Statistics result;
    if (points.empty())
        return result;
    double sum = 0, sumT = 0, sumTT = 0, sumTY = 0;
    result.low = result.high = points.front().second;
    for (const auto &[t, y] : points) {
        sum += y;
        sumT += t;
        sumTT += t * t;
        sumTY += t * y;
        result.low = std::min(result.low, y);
        result.high = std::max(result.high, y);
    }
    const double n = static_cast<double>(points.size());
    result.mean = sum / n;
    double squares = 0;
    for (const auto &point : points)
        squares += (point.second - result.mean) * (point.second - result.mean);
    result.spread = std::sqrt(squares / n);
    const double denominator = n * sumTT - sumT * sumT;
    if (denominator != 0)
        result.slopePerMinute = (n * sumTY - sumT * sum) / denominator * 60.0;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) {
        fprintf(stderr, "usage: tavrel-avsync-bench CLIP SECONDS AUDIO_FILE\n");
        return 2;
    }
    const double seconds = arguments.at(2).toDouble();
    const QString audioPath = arguments.at(3);
    QFile::remove(audioPath);

    VPMediaInfo info(QUrl::fromLocalFile(QFileInfo(arguments.at(1)).absoluteFilePath()));
    auto media = ZTRef<VPMedia>::adopt(new VPMedia(&info));
    if (!media->isOpen()) {
        fprintf(stderr, "cannot open %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    FlashWatcher watcher;
    auto player = ZTRef<ZTVideoPlayerControl>::adopt(new ZTVideoPlayerControl);
    const int output = player->addOutput(-1);
    QObject::connect(player.get(), &ZTVideoPlayerControl::gotFrame, &application,
                     [output](const ZTVideoFrame *frame, int index) {
                         if (frame && index == output)
                             const_cast<ZTVideoFrame *>(frame)->release();
                     });
    player->setDelegate(&watcher);
    ZTVideoPlayerDataSource *source = media.get();
    player->setDataSource(source);
    FileGrowthWatcher growth(audioPath);
    player->play();
    QTimer::singleShot(static_cast<int>(seconds * 1000), &application, &QCoreApplication::quit);
    application.exec();
    player->pause();
    player->setDataSource(nullptr);
    player.reset();
    growth.stop();

    QFile file(audioPath);
    if (!file.open(QIODevice::ReadOnly)) {
        fprintf(stderr, "no audio file %s (is SDL_AUDIODRIVER=disk set?)\n", qPrintable(audioPath));
        return 1;
    }
    const std::vector<int64_t> clicks = clickOnsets(file.readAll());

    std::vector<Presentation> flashes;
    bool lastWhite = false;
    for (const Presentation &shown : watcher.presentations) {
        if (shown.white && !lastWhite)
            flashes.push_back(shown);
        lastWhite = shown.white;
    }

    std::vector<std::pair<double, double>> offsets;
    int64_t firstHeard = -1;
    for (int64_t click : clicks) {
        int64_t heard = 0;
        if (!heardAt(growth.growth(), click * DeviceBytesPerFrame, &heard))
            continue;
        const Presentation *nearest = nullptr;
        for (const Presentation &flash : flashes) {
            if (!nearest || std::llabs(flash.atUs - heard) < std::llabs(nearest->atUs - heard))
                nearest = &flash;
        }
        if (!nearest || std::llabs(nearest->atUs - heard) > 500000)
            continue;
        if (firstHeard < 0)
            firstHeard = heard;
        const double offsetMs = (nearest->atUs - heard) / 1000.0;
        const double atS = (heard - firstHeard) / 1e6;
        offsets.emplace_back(atS, offsetMs);
        printf("flash %8.3f s in the clip, heard at %7.3f s: picture %+7.1f ms\n", nearest->frameUs / 1e6, atS,
               offsetMs);
    }
    if (offsets.size() < 2) {
        fprintf(stderr, "too few flashes matched (%zu clicks, %zu flashes)\n", clicks.size(), flashes.size());
        return 1;
    }
    const Statistics all = statisticsOf(offsets);
    const size_t tenth = std::max<size_t>(1, offsets.size() / 6);
    const Statistics first = statisticsOf({offsets.begin(), offsets.begin() + static_cast<ptrdiff_t>(tenth)});
    const Statistics last = statisticsOf({offsets.end() - static_cast<ptrdiff_t>(tenth), offsets.end()});
    printf("matched %zu flashes over %.1f s\n", offsets.size(), offsets.back().first);
    printf("offset: mean %+.1f ms, spread (sd) %.1f ms, range %+.1f .. %+.1f ms\n", all.mean, all.spread, all.low,
           all.high);
    printf("drift: %+.2f ms per minute (fit); first %zu mean %+.1f ms, last %zu mean %+.1f ms\n", all.slopePerMinute,
           tenth, first.mean, tenth, last.mean);
    return 0;
}
