/*
 * Tests VPMedia as the adapter that opens the file of a VPMediaInfo record and serves both the
 * player interface and the converter interface. Opening fills the record's display texts, and
 * expected values come from ffprobe through the probe helpers wherever the file decides them.
 * Further tests cover audio track names and selection, the contracts of both interfaces and their
 * seek results, and the empty answers of an adapter with no usable file. They also cover the times
 * of a transport stream that starts late and the independence of several adapters over one record.
 */
#include "MediaProbe.h"
#include "MediaTestSupport.h"

#include "ZTAudioDescription.h"
#include "ZTIOSource.h"
#include "ZTVideoDescription.h"

#include <QFileInfo>

#include <cmath>

using namespace mediatest;

namespace {
QString rateText(double bitsPerSecond)
{
    // Two decimals of Mbit/s, as in the display text: 2500000 bits per second gives "2.50 Mbit/s".
    return QString::number(bitsPerSecond / 1000000.0, 'f', 2) + " Mbit/s";
}

QString sizeText(const QString &path)
{
    // Bytes over 1048576 with two decimals, so 1572864 bytes gives "1.50 MB". This form only
    // matches below 1000 MiB, where the texts switch to GB.
    return QString::number(QFileInfo(path).size() / 1048576.0, 'f', 2) + " MB";
}

// The sum of the streams' bit rates as ffprobe reads them.
qint64 probedBitRateSum(const QString &path)
{
    // A stream without "bit_rate" adds the default 0, so a file in which no stream reports one
    // sums to 0.
    qint64 sum = 0;
    for (const QJsonValue &stream : probeStreams(path))
        sum += probeInteger(stream.toObject().value("bit_rate"), 0);
    return sum;
}

std::string captureOpen(VPMediaInfo *info, ZTRef<VPMedia> &media)
{
    // Stdout is captured so the failure message printed while opening can be checked. The adapter
    // comes back through the reference because the return value carries that text.
    testing::internal::CaptureStdout();
    media = openMedia(info);
    return testing::internal::GetCapturedStdout();
}
}

TEST(VPMedia, OpeningFillsTheDisplayTexts)
{
    const QString halfSecond = fixturePath("media_half_second.mkv");
    // The clip's container duration, asserted to lie between 0 and 1 s. The fallback rate below
    // then divides by a duration under a second.
    const qint64 halfSecondUs =
        probeMicroseconds(probeMedia(halfSecond, {"-show_format"}).value("format").toObject().value("duration"));
    ASSERT_GT(halfSecondUs, 0);
    ASSERT_LT(halfSecondUs, 1000000);
    // Expected rates are the stream bit rates summed by ffprobe. For the half-second clip, whose
    // Matroska streams report none, the rate is its size times 8 bits over its duration. An empty
    // rate is not checked. The format text is the video codec, a newline, then audio codec, sample
    // rate and layout. A file without video yields "0 x 0" and "0.00", and one without audio keeps
    // the trailing newline.
    const struct {
        const char *fixture;
        const char *resolution;
        const char *fps;
        QString dataRate;
        const char *format;
    } cases[] = {
        {"av_5s.mp4", "320 x 240", "25.00", rateText(probedBitRateSum(fixturePath("av_5s.mp4"))),
         "h264\naac 44.1kHz mono"},
        {"audio_only_3s.m4a", "0 x 0", "0.00", rateText(probedBitRateSum(fixturePath("audio_only_3s.m4a"))),
         "aac 44.1kHz mono"},
        {"in_multi_audio.mkv", "160 x 120", "29.97", "", "h264\naac 44.1kHz stereo"},
        // No stream reports a bit rate and the clip is shorter than a second.
        {"media_half_second.mkv", "160 x 120", "25.00",
         rateText(QFileInfo(halfSecond).size() * 8.0 / (halfSecondUs / 1000000.0)), "h264\n"},
        // Stored 160x90 and shown turned a quarter: the size it is shown at.
        {"rotate_grid_90.mp4", "90 x 160", "25.00", rateText(probedBitRateSum(fixturePath("rotate_grid_90.mp4"))),
         "h264\n"},
        // A cover is named by its own codec, which has no number in the
        // catalog, and has no frame rate.
        {"media_cover_png.mp3", "160 x 120", "0.00", "", "png\nmp3 44.1kHz mono"},
        {"media_cover_jpeg.m4a", "160 x 120", "0.00", "", "mjpeg\naac 44.1kHz mono"},
        // Neither has sound in a codec without a number.
        {"media_u8_1s.wav", "0 x 0", "0.00", "", "pcm_u8 44.1kHz mono"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        auto info = recordFor(c.fixture);
        auto media = openMedia(info.get());
        ASSERT_TRUE(media->isOpen());
        EXPECT_EQ(info->resolution(), c.resolution);
        EXPECT_EQ(info->fps(), c.fps);
        if (!c.dataRate.isEmpty()) {
            EXPECT_EQ(info->dataRate(), c.dataRate);
        }
        // The size is checked for every file against the file on disk.
        EXPECT_EQ(info->dataSize(), sizeText(info->path()));
        EXPECT_EQ(info->format(), c.format);
    }
    // Matroska streams carry no bit rate of their own.
    EXPECT_EQ(probedBitRateSum(halfSecond), 0);
}

TEST(VPMedia, AudioStreamsAreNamedWithTheirLanguages)
{
    auto multi = recordFor("in_multi_audio.mkv");
    auto media = openMedia(multi.get());
    // The third track carries no language, so it gets a track number. A file without audio lists
    // no rows.
    EXPECT_EQ(media->audioStreamList()->entries(), QStringList({"English", "Français", "Track 3"}));

    auto videoOnly = recordFor("video_only_2s.mp4");
    EXPECT_EQ(openMedia(videoOnly.get())->audioStreamList()->rowCount(), 0);
}

TEST(VPMedia, SelectAudioTrackSwitchesToThatStream)
{
    auto info = recordFor("in_multi_audio.mkv");
    auto media = openMedia(info.get());
    ZTVideoPlayerDataSource *player = media.get();

    testing::internal::CaptureStdout();
    // Choosing track 1 answers 0 and prints the container stream it switched to, here index 2.
    EXPECT_EQ(media->selectAudioTrack(1), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("audio stream index 2\n"), std::string::npos);
    ZTAudioFrame *frame = nullptr;
    int result = ZTPullResult::NothingNow;
    // A frame need not be ready on the first call, so the pull repeats up to PullLimit times while
    // the answer is NothingNow.
    for (int pull = 0; pull < PullLimit && result == ZTPullResult::NothingNow; ++pull)
        result = player->nextAudioFrame(&frame);
    ASSERT_EQ(result, ZTPullResult::Frame);
    // The frame handed out through the pointer is adopted so its reference is released.
    auto block = ZTRef<ZTAudioFrame>::adopt(frame);
    // 22050 Hz tells this track apart from the first one, whose format text shows 44.1kHz.
    EXPECT_EQ(block->avFrame()->sample_rate, 22050);

    // A track the file does not have leaves the selection alone.
    for (int track : {3, -1}) {
        // Track 3 is past the three tracks and -1 is negative. Both answer -1 and print no switch.
        testing::internal::CaptureStdout();
        EXPECT_EQ(media->selectAudioTrack(track), -1) << track;
        EXPECT_EQ(testing::internal::GetCapturedStdout().find("audio stream index"), std::string::npos);
    }
    auto description = ZTRef<ZTAudioDescription>::adopt(player->audioDescription());
    ASSERT_TRUE(description);
    // The description still shows 22050, so the failed selections left the stream as it was.
    EXPECT_EQ(description->sampleRate(), 22050);
}

TEST(VPMedia, AnswersBothInterfaceCastsAndKeepsTheirContracts)
{
    auto info = recordFor("video_only_2s.mp4");
    auto media = openMedia(info.get());
    auto *player = qobject_cast<ZTVideoPlayerDataSource *>(media.get());
    auto *converter = qobject_cast<ZTTranscodingSource *>(media.get());
    // Qt's casts must land on the same sub-objects as static_cast, so VPMedia answers both
    // interface casts.
    ASSERT_EQ(player, static_cast<ZTVideoPlayerDataSource *>(media.get()));
    ASSERT_EQ(converter, static_cast<ZTTranscodingSource *>(media.get()));

    EXPECT_TRUE(player->hasVideo());
    EXPECT_FALSE(player->hasAudio());
    EXPECT_FLOAT_EQ(player->frameRate(), 25.0f);
    EXPECT_EQ(player->duration(), 2000000);
    EXPECT_EQ(player->videoDuration(), player->duration());
    // A video-only file reports its whole duration for audio as well, and an audio pull answers
    // Ended at once.
    EXPECT_EQ(player->audioDuration(), player->duration());
    ZTAudioFrame *audio = nullptr;
    EXPECT_EQ(player->nextAudioFrame(&audio), ZTPullResult::Ended);

    // The player's description is lent out and stays the same object; the
    // converter gets a new one each time.
    ZTVideoDescription *lent = player->videoDescription();
    // The player's description is not adopted because it stays the adapter's. The converter's is
    // adopted because each call hands out a new one.
    ASSERT_TRUE(lent);
    EXPECT_EQ(player->videoDescription(), lent);
    auto own = ZTRef<ZTVideoDescription>::adopt(converter->videoDescription());
    ASSERT_TRUE(own);
    EXPECT_NE(own.get(), lent);
    EXPECT_EQ(own->width(), 320);

    // The container's tags reach the converter; the path and format name
    // it must find in the container itself.
    ASSERT_NE(converter->metadata(), nullptr);
    // The tags come from the I/O source. Path and format name stay null for the converter to take
    // from the container.
    EXPECT_EQ(converter->metadata(), converter->ioSource()->metadata());
    EXPECT_EQ(converter->sourcePath(), nullptr);
    EXPECT_EQ(converter->formatName(), nullptr);

    const int pictures = pullAllForPlayer<ZTVideoFrame>(player);
    // The count of pictures pulled must equal the number of frames ffprobe reads when it decodes
    // the stream.
    EXPECT_EQ(pictures, probeInteger(probeStreams(info->path(), true).at(0).toObject().value("nb_read_frames")));
    EXPECT_EQ(player->videoDescription()->width(), 320);

    // The player's seek answers 0 on success, while the converter's answers true.
    EXPECT_EQ(player->seekTo(1000000), 0);
    EXPECT_TRUE(converter->seekTo(0));
    auto first = nextPicture(player);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->presentationTime(), 0);
}

TEST(VPMedia, FailedSeekAnswersOneToThePlayer)
{
    // Without any time stamps the stream can only be rewound to its start.
    auto info = recordFor("in_raw_30fps.h264");
    auto media = openMedia(info.get());
    ZTVideoPlayerDataSource *player = media.get();
    ASSERT_TRUE(nextPicture(player));
    // With no time stamps a seek to 0.5 s fails, answering 1 to the player and false to the
    // converter. A seek back to 0 still works.
    EXPECT_EQ(player->seekTo(500000), 1);
    EXPECT_FALSE(static_cast<ZTTranscodingSource *>(media.get())->seekTo(500000));
    EXPECT_EQ(player->seekTo(0), 0);
}

TEST(VPMedia, AdapterWithoutFileAnswersEveryCallAsAnEmptySource)
{
    // The open fails in three ways. A missing file and a missing record both print "fileInfo is
    // null", while a file that is not media prints "demux open error".
    const struct {
        const char *name;
        bool record;
        QString path;
        const char *message;
    } cases[] = {
        {"missing file", true, fixturePath("av_5s.mp4") + ".gone", "fileInfo is null\n"},
        {"no record", false, QString(), "fileInfo is null\n"},
        {"not a media file", true, fixturePath("in_text.mp4"), "demux open error\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VPMediaInfo info(QUrl::fromLocalFile(c.path));
        ZTRef<VPMedia> media;
        // The no-record case passes a null record.
        EXPECT_NE(captureOpen(c.record ? &info : nullptr, media).find(c.message), std::string::npos);
        EXPECT_FALSE(media->isOpen());
        EXPECT_TRUE(info.resolution().isEmpty());

        ZTVideoPlayerDataSource *player = media.get();
        ZTVideoFrame *picture = nullptr;
        ZTAudioFrame *block = nullptr;
        EXPECT_EQ(player->nextVideoFrame(&picture), ZTPullResult::Ended);
        EXPECT_EQ(player->nextAudioFrame(&block), ZTPullResult::Ended);
        EXPECT_EQ(picture, nullptr);
        EXPECT_EQ(block, nullptr);
        // Even a seek to 0 answers 1 here, as a failed seek does.
        EXPECT_EQ(player->seekTo(0), 1);
        EXPECT_FALSE(player->hasAudio());
        EXPECT_FALSE(player->hasVideo());
        EXPECT_EQ(player->duration(), 0);
        EXPECT_EQ(player->audioDuration(), 0);
        EXPECT_EQ(player->videoDuration(), 0);
        EXPECT_EQ(player->videoDescription(), nullptr);
        EXPECT_EQ(player->audioDescription(), nullptr);
        EXPECT_EQ(player->frameRate(), 0.0f);

        ZTTranscodingSource *converter = media.get();
        EXPECT_EQ(converter->nextVideoFrame(), nullptr);
        EXPECT_EQ(converter->nextAudioFrame(), nullptr);
        EXPECT_EQ(converter->nextSubtitleFrame(), nullptr);
        for (int kind : {0, 1, 2})
            EXPECT_TRUE(converter->isEndOfStream(kind)) << kind;
        EXPECT_FALSE(converter->seekTo(0));
        EXPECT_EQ(converter->videoDescription(), nullptr);
        EXPECT_EQ(converter->ioSource(), nullptr);
        EXPECT_EQ(converter->bufferSourceParameter(-1), nullptr);
        EXPECT_EQ(converter->videoHardwareDevice(), nullptr);
        EXPECT_FALSE(converter->hasVideoDecoder());
        EXPECT_FALSE(converter->hasAudioDecoder());
        EXPECT_FALSE(converter->hasSubtitleStream());
        EXPECT_EQ(converter->audioCodec(), 0);
        EXPECT_EQ(converter->videoCodec(), 0);
        EXPECT_EQ(converter->subtitleCodecId(), 0);
        EXPECT_EQ(converter->frameRateNum(), 0);
        EXPECT_EQ(converter->frameRateDen(), 0);
        EXPECT_EQ(converter->startTime(0), 0);

        EXPECT_EQ(media->selectAudioTrack(0), -1);
        EXPECT_EQ(media->audioStreamList()->rowCount(), 0);
        // With no file a subtitle index cannot be set and stays -1.
        media->setSubtitleIndex(0);
        EXPECT_EQ(media->subtitleIndex(), -1);
    }
}

TEST(VPMedia, ATransportStreamCountsFromItsStart)
{
    // A transport stream starts about 1.4 s late. Its frames count from the
    // file's start, as the duration does, and every one of them must reach
    // the converter (measuring the frames from 0 would cut their last 1.4 s).
    const QString path = fixturePath("media_ts_2s.ts");
    auto info = recordFor("media_ts_2s.ts");
    auto converting = openMedia(info.get());
    const int64_t duration = converting->duration();
    ASSERT_GT(duration, 0);
    // The start time from the container, required to be over 1 s. The I/O source's time origin
    // must match it within 1 us.
    const qint64 origin = probeMicroseconds(
        probeMedia(path, {"-show_entries", "format=start_time"}).value("format").toObject().value("start_time"));
    ASSERT_GT(origin, 1000000);
    EXPECT_NEAR(static_cast<double>(converting->ioSource()->timeOrigin()), static_cast<double>(origin), 1.0);

    const QJsonArray streams = probeStreams(path);
    int64_t earliest = INT64_MAX;
    // For each kind, the last stream of that type is probed. Its first delivered time must equal
    // ffprobe's first pts_time minus the origin.
    for (int kind : {ZTMediaKind::Video, ZTMediaKind::Audio}) {
        const QString type = kind == ZTMediaKind::Video ? "video" : "audio";
        SCOPED_TRACE(type.toStdString());
        int index = -1;
        for (int i = 0; i < streams.size(); ++i)
            if (streams.at(i).toObject().value("codec_type").toString() == type)
                index = i;
        ASSERT_GE(index, 0);
        const QJsonArray frames = probeFrames(path, index, "pts_time");
        ASSERT_GT(frames.size(), 0);
        const qint64 firstExpected = probeMicroseconds(frames.at(0).toObject().value("pts_time")) - origin;

        int64_t first = INT64_MAX;
        int64_t latest = INT64_MIN;
        int delivered = 0;
        const auto note = [&](ZTFrame *frame) {
            first = std::min(first, frame->presentationTime());
            latest = std::max(latest, frame->presentationTime());
        };
        if (kind == ZTMediaKind::Video)
            delivered = pullAllForConverter<ZTVideoFrame>(converting.get(), note);
        else
            delivered = pullAllForConverter<ZTAudioFrame>(converting.get(), note);
        EXPECT_NEAR(static_cast<double>(first), static_cast<double>(firstExpected), 1.0);
        // The last time must lie within the duration and within 200 ms of its end.
        EXPECT_LE(latest, duration);
        EXPECT_GT(latest, duration - 200000) << "the tail must come through";
        // The video frame count must match exactly, while audio may differ by up to two frames.
        EXPECT_NEAR(delivered, static_cast<int>(frames.size()), kind == ZTMediaKind::Video ? 0 : 2);
        earliest = std::min(earliest, first);
    }
    // The earlier stream must start at exactly 0 once the origin is taken off.
    EXPECT_EQ(earliest, 0) << "the earlier stream starts the time line";
}

TEST(VPMedia, TwoAdaptersOverOneRecordReadIndependently)
{
    auto info = recordFor("av_5s.mp4");
    auto playing = openMedia(info.get());
    const QStringList texts{info->resolution(), info->fps(), info->dataRate(), info->dataSize(), info->format()};
    // The texts are cleared, so opening the second adapter must fill them again with the same
    // values.
    info->setDisplayTexts("", "", "", "", "");
    auto converting = openMedia(info.get());
    EXPECT_EQ(QStringList({info->resolution(), info->fps(), info->dataRate(), info->dataSize(), info->format()}),
              texts);

    // Interleaved reads, and a seek on one of them, do not disturb the other:
    // each sees the sequence an adapter reading alone sees.
    auto alone = openMedia(info.get());
    // Twenty-one pictures from an adapter read alone form the reference.
    std::vector<int64_t> reference;
    for (int round = 0; round < 21; ++round) {
        auto picture = nextPicture(alone.get());
        ASSERT_TRUE(picture);
        reference.push_back(picture->presentationTime());
    }
    std::vector<int64_t> playerTimes;
    std::vector<int64_t> converterTimes;
    // The player reads 20 pictures while the converter reads one on each even round, 10 in all.
    // The converter then seeks to 3 s, and the player's 21st picture must still be the
    // reference's.
    for (int round = 0; round < 20; ++round) {
        auto picture = nextPicture(playing.get());
        ASSERT_TRUE(picture);
        playerTimes.push_back(picture->presentationTime());
        if (round % 2 == 0) {
            auto other =
                ZTRef<ZTVideoFrame>::adopt(static_cast<ZTTranscodingSource *>(converting.get())->nextVideoFrame());
            ASSERT_TRUE(other);
            converterTimes.push_back(other->presentationTime());
        }
    }
    ASSERT_EQ(static_cast<ZTVideoPlayerDataSource *>(converting.get())->seekTo(3000000), 0);
    auto next = nextPicture(playing.get());
    ASSERT_TRUE(next);
    playerTimes.push_back(next->presentationTime());
    EXPECT_EQ(playerTimes, reference);
    EXPECT_EQ(converterTimes, std::vector<int64_t>(reference.begin(), reference.begin() + 10));
}
