/*
 * Gathers ffprobe and ffmpeg reference data for the thumbnail tests and implements a delegate
 * recording the thumbnailer's reports from its worker thread. All recorder state sits behind one
 * mutex and one condition variable; each callback notifies it, and each wait gives up after
 * Patience. The gate lets a test hold the worker inside onThumbnailReady: closeGate before the
 * report, waitAtGate to see it blocked, openGate to release it.
 */
#include "ThumbnailTestSupport.h"

#include "MediaProbe.h"
#include "TestProcess.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {
// A guard against a hang, not a speed check.
const auto Patience = std::chrono::seconds(120);
}

ProbedKeyFrames probeKeyFrames(const QString &path)
{
    ProbedKeyFrames probed;
    const QJsonObject media = probeMedia(path, {"-show_format", "-show_streams", "-select_streams", "v:0"});
    const QJsonObject format = media.value("format").toObject();
    const QJsonValue start = format.value("start_time");
    // A start reported as N/A counts as 0.
    probed.startUs = start.toString() == QLatin1String("N/A") ? 0 : probeMicroseconds(start);
    probed.durationUs = probeMicroseconds(format.value("duration"));
    const QJsonObject stream = media.value("streams").toArray().first().toObject();
    const int index = stream.value("index").toInt();
    double width = stream.value("width").toDouble();
    double height = stream.value("height").toDouble();
    // ffprobe writes the sample aspect as "4:3".
    const QStringList sampleAspect = stream.value("sample_aspect_ratio").toString().split(':');
    const int sarNum = sampleAspect.size() == 2 ? sampleAspect.at(0).toInt() : 0;
    const int sarDen = sampleAspect.size() == 2 ? sampleAspect.at(1).toInt() : 0;
    // Width is stretched by the sample aspect: 720 wide at 32:27 gives 853.33; a missing or zero
    // ratio leaves it as stored.
    if (sarNum > 0 && sarDen > 0)
        width = width * sarNum / sarDen;
    for (const QJsonValue &data : stream.value("side_data_list").toArray()) {
        const int rotation = data.toObject().value("rotation").toInt();
        // A quarter turn either way swaps the sides; each such side-data entry swaps again, so two
        // of them cancel.
        if (std::abs(rotation) == 90 || std::abs(rotation) == 270)
            std::swap(width, height);
    }
    probed.displayWidth = width;
    probed.displayHeight = height;
    for (const QJsonValue &value : probePackets(path, index, "pts_time,flags")) {
        const QJsonObject packet = value.toObject();
        // ffprobe's packet flags begin with K on key frames.
        if (packet.value("flags").toString().startsWith('K'))
            probed.keyUs.push_back(probeMicroseconds(packet.value("pts_time")));
    }
    // Packets may be listed out of presentation order, and shownKeyFrame relies on sorted times.
    std::sort(probed.keyUs.begin(), probed.keyUs.end());
    EXPECT_FALSE(probed.keyUs.empty()) << path.toStdString();
    return probed;
}

int shownKeyFrame(const ProbedKeyFrames &probed, int64_t timeUs)
{
    // Starts at 0 so a time before every key frame gives the first; as keyUs is sorted, the last
    // match is the latest at or before the time. Keys at 0, 2000000 and 4000000 with start 0 and
    // time 3000000 give 1.
    int shown = 0;
    for (size_t i = 0; i < probed.keyUs.size(); ++i) {
        if (probed.keyUs[i] - probed.startUs <= timeUs)
            shown = static_cast<int>(i);
    }
    return shown;
}

int displayHeightAt(const ProbedKeyFrames &probed, int width)
{
    // Display 853.33x480 at width 320 gives 320 * 480 / 853.33 = 180.
    return static_cast<int>(std::lround(width * probed.displayHeight / probed.displayWidth));
}

std::vector<QByteArray> ffmpegKeyFramePictures(const QString &path, int width, int height)
{
    const TestProcessResult result = runTestProcess(
        QStringLiteral("ffmpeg"),
        {"-nostdin", "-v", "error", "-skip_frame", "nokey", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough",
         "-vf", QStringLiteral("scale=%1:%2").arg(width).arg(height), "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
    EXPECT_TRUE(result.finished && result.exitCode == 0) << result.standardError.toStdString();
    std::vector<QByteArray> pictures;
    const int size = width * height * 4;
    // The output is cut into whole width*height*4 blocks; a trailing partial block is dropped.
    for (int at = 0; at + size <= result.standardOutput.size(); at += size)
        pictures.push_back(result.standardOutput.mid(at, size));
    return pictures;
}

double meanDifference(const uint8_t *rgba, const QByteArray &reference)
{
    const auto *other = reinterpret_cast<const uint8_t *>(reference.constData());
    double total = 0;
    int channels = 0;
    // The reference sets the length and every fourth byte, alpha, is skipped; an empty reference
    // scores 255, the worst value.
    for (int i = 0; i < reference.size(); ++i) {
        if (i % 4 == 3)
            continue;
        total += std::abs(static_cast<int>(rgba[i]) - static_cast<int>(other[i]));
        ++channels;
    }
    return channels ? total / channels : 255.0;
}

void ThumbnailRecorder::onThumbnailerOpened(ZTThumbnailer *, int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opened = true;
    m_openResult = result;
    m_changed.notify_all();
}

void ThumbnailRecorder::onThumbnailReady(ZTThumbnailer *, int64_t requestedUs, ZTThumbnail *picture)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The delivery is recorded and announced before any gate wait, so a test waiting for it sees
    // it while the worker is held.
    m_deliveries.push_back(Delivery{requestedUs, ZTRef<ZTThumbnail>::share(picture)});
    m_changed.notify_all();
    // While the gate is closed the worker marks itself at the gate and blocks; the wait releases
    // the mutex so the test can act, and openGate clears the flag and wakes it.
    if (m_gateClosed) {
        m_atGate = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_gateClosed; });
        m_atGate = false;
    }
}

void ThumbnailRecorder::onIndexProgress(ZTThumbnailer *, double fraction)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_indexReports.push_back(fraction);
    m_changed.notify_all();
}

int ThumbnailRecorder::waitOpened()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    EXPECT_TRUE(m_changed.wait_for(lock, Patience, [this] { return m_opened; })) << "the file was never reported open";
    return m_openResult;
}

ZTRef<ZTThumbnail> ThumbnailRecorder::waitFor(int64_t requestedUs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    size_t found = 0;
    const auto delivered = [&] {
        // The search starts after the last picture taken, so repeated requests for one time are
        // matched in delivery order.
        for (size_t i = m_consumed; i < m_deliveries.size(); ++i) {
            if (m_deliveries[i].requestedUs == requestedUs) {
                found = i;
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(m_changed.wait_for(lock, Patience, delivered)) << "no picture for " << requestedUs;
    // Checked again because a timed-out wait only fails an expectation and does not end the test.
    if (!delivered())
        return ZTRef<ZTThumbnail>();
    // Everything up to the match counts as taken, including deliveries for other times, which
    // later calls no longer find.
    m_consumed = found + 1;
    return ZTRef<ZTThumbnail>::share(m_deliveries[found].picture.get());
}

bool ThumbnailRecorder::waitIndexDone()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Done only when the latest report is exactly 1.0; a lower report after an earlier 1.0 does
    // not count.
    return m_changed.wait_for(lock, Patience,
                              [this] { return !m_indexReports.empty() && m_indexReports.back() == 1.0; });
}

void ThumbnailRecorder::closeGate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // No notification: no wait depends on the gate closing.
    m_gateClosed = true;
}

void ThumbnailRecorder::openGate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gateClosed = false;
    m_changed.notify_all();
}

bool ThumbnailRecorder::waitAtGate()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, Patience, [this] { return m_atGate; });
}

int ThumbnailRecorder::deliveryCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_deliveries.size());
}

std::vector<int64_t> ThumbnailRecorder::requestedTimes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int64_t> times;
    for (const Delivery &delivery : m_deliveries)
        times.push_back(delivery.requestedUs);
    return times;
}

std::vector<double> ThumbnailRecorder::indexReports()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy taken under the lock, so the caller reads it while the worker keeps
    // appending.
    return m_indexReports;
}
