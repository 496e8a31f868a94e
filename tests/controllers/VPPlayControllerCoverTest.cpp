#include "PlayControllerTestSupport.h"

#include "TestProcess.h"
#include "VPPlaylistModle.h"

#include "ZTVideoFrame.h"

#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

using playtest::recordOf;

namespace {
// Every emission the player addresses to one output of its own, pictures
// and clears alike, in order.
class PictureLog : public QObject {
public:
    explicit PictureLog(ZTVideoPlayerControl *player) : m_index(player->addOutput(-1))
    {
        connect(player, &ZTVideoPlayerControl::gotFrame, this, &PictureLog::take, Qt::DirectConnection);
    }

    size_t count() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_emissions.size();
    }
    // Null for a clear.
    ZTRef<ZTVideoFrame> at(size_t i) const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return ZTRef<ZTVideoFrame>::share(m_emissions.at(i).get());
    }

private:
    void take(const ZTVideoFrame *frame, int index)
    {
        if (index != m_index)
            return;
        // The emission's reference is ours.
        auto held = ZTRef<ZTVideoFrame>::adopt(const_cast<ZTVideoFrame *>(frame));
        std::lock_guard<std::mutex> guard(m_mutex);
        m_emissions.push_back(std::move(held));
    }

    const int m_index;
    mutable std::mutex m_mutex;
    // Guarded by m_mutex.
    std::vector<ZTRef<ZTVideoFrame>> m_emissions;
};

// The picture's pixels packed without padding, as ffmpeg writes raw video.
QByteArray packedPixels(const AVFrame *picture)
{
    const auto format = static_cast<AVPixelFormat>(picture->format);
    const int size = av_image_get_buffer_size(format, picture->width, picture->height, 1);
    if (size <= 0)
        return {};
    QByteArray packed(size, '\0');
    av_image_copy_to_buffer(reinterpret_cast<uint8_t *>(packed.data()), size, picture->data, picture->linesize, format,
                            picture->width, picture->height, 1);
    return packed;
}

// ffmpeg's decode of the file's first picture, in the decoder's own format.
QByteArray ffmpegCoverPixels(const QString &path)
{
    const TestProcessResult result = runTestProcess("ffmpeg", {"-v", "error", "-i", path, "-map", "0:v:0", "-frames:v",
                                                               "1", "-c:v", "rawvideo", "-f", "rawvideo", "-"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    return result.standardOutput;
}
} // namespace

class CoverPlayTest : public PlayControllerTest {
protected:
    void SetUp() override
    {
        PlayControllerTest::SetUp();
        m_pictures = std::make_unique<PictureLog>(m_controller->asPlayer());
    }
    void TearDown() override
    {
        PlayControllerTest::TearDown();
        m_pictures.reset();
    }

    // Waits for an emission after the first count ones and checks that it
    // is the cover.
    void expectCoverAfter(size_t count, const QByteArray &cover)
    {
        ASSERT_TRUE(waitWithEvents([&] { return m_pictures->count() > count; }));
        expectOnlyCoversFrom(count, cover);
    }

    // Nothing but the cover was emitted from the index-th emission on: no
    // clear, no other picture.
    void expectOnlyCoversFrom(size_t from, const QByteArray &cover)
    {
        for (size_t i = from; i < m_pictures->count(); ++i) {
            SCOPED_TRACE(i);
            const ZTRef<ZTVideoFrame> shown = m_pictures->at(i);
            ASSERT_TRUE(shown) << "the picture was cleared";
            EXPECT_TRUE(packedPixels(shown->avFrame()) == cover) << "not the cover as ffmpeg decodes it";
        }
    }

    std::unique_ptr<PictureLog> m_pictures;
};

// A song's cover is its picture: it shows at load, stays while the sound
// plays, pauses and resumes (shown once, not redrawn for every moment), and
// shows again after a seek, when the song is played again and when it is
// loaded from the playlist.
TEST_F(CoverPlayTest, ASongShowsItsCoverWhereverItPlays)
{
    for (const char *fixture : {"media_cover_png.mp3", "media_cover_jpeg.m4a", "media_cover_png.flac"}) {
        SCOPED_TRACE(fixture);
        const QByteArray cover = ffmpegCoverPixels(fixturePath(fixture));
        ASSERT_FALSE(cover.isEmpty());
        const QUrl url = clip(fixture, QString::fromUtf8(fixture));
        ZTVideoPlayerControl *player = m_controller->asPlayer();

        size_t before = m_pictures->count();
        auto record = recordOf(url);
        ASSERT_TRUE(m_controller->loadMedia(record.get()));
        expectCoverAfter(before, cover);

        m_controller->play();
        ASSERT_TRUE(waitWithEvents([&] { return player->position() >= 1000000; }));
        m_controller->pause();
        EXPECT_FALSE(m_controller->isPlaying());
        m_controller->play();
        ASSERT_TRUE(waitWithEvents([&] { return player->position() >= 1500000; }));
        EXPECT_EQ(m_pictures->count(), before + 1) << "shown once while the sound goes on";

        before = m_pictures->count();
        m_controller->setProgress(0.8);
        expectCoverAfter(before, cover);
        ASSERT_TRUE(waitWithEvents([&] { return m_log->ends > 0; }));
        m_log->ends = 0;
        expectOnlyCoversFrom(before, cover);

        before = m_pictures->count();
        m_controller->play();
        expectCoverAfter(before, cover);
        m_controller->pause();

        VPPlaylistModle playlist;
        listed(playlist, url);
        before = m_pictures->count();
        ASSERT_TRUE(m_controller->loadMediaFromModle(&playlist, 0));
        expectCoverAfter(before, cover);
    }
}
