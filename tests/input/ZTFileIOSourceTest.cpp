/*
 * Compares the file I/O source with ffprobe on many fixtures: stream counts, kinds and languages,
 * the format name, the time origin and length, and the frame rate, along with lookups between
 * container indices and per-kind positions. Other tests drive the packet queues. Reading one kind
 * makes the source queue packets of the other kinds; a seek puts one flush marker at the head of
 * every queue and clears the end flags; and byte limits drop the oldest queued packets. The last
 * tests cover failed opens, the path length cut, and the choice of a hardware pixel format.
 */
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "ZTAVPointers.h"
#include "ZTFileIOSource.h"
#include "ZTMetadata.h"
#include "ZTRef.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace {
// open(1) is checked with EXPECT, so a failed open is recorded but the source is still returned to
// the caller.
ZTRef<ZTFileIOSource> openFileSource(const QString &fixture)
{
    ZTRef<ZTFileIOSource> source = ZTRef<ZTFileIOSource>::adopt(new ZTFileIOSource(fixturePathUtf8(fixture).c_str()));
    EXPECT_GE(source->open(1), 0) << fixture.toStdString();
    return source;
}

// Decoding time stamps of every packet of one stream, in file order.
std::vector<int64_t> probedPacketTimes(const QString &fixture, int streamIndex)
{
    std::vector<int64_t> times;
    // ffprobe's dts values for one stream, which the tests compare with the packets the source
    // hands out.
    for (const QJsonValue &packet : probePackets(fixturePath(fixture), streamIndex, "dts"))
        times.push_back(probeInteger(packet.toObject().value("dts")));
    return times;
}

// Frees a packet unless it is the flush marker.
void dropPacket(AVPacket *packet)
{
    // The flush marker is not freed here; only ordinary packets are passed to av_packet_free.
    if (!ZTIOSource::isFlushMarker(packet))
        av_packet_free(&packet);
}
}

TEST(FileIOSource, StreamsAgreeWithFfprobe)
{
    const char *fixtures[] = {"av_5s.mp4",          "audio_only_3s.m4a",    "video_only_2s.mp4", "in_cover.mp3",
                              "in_multi_audio.mkv", "in_text_subtitle.mkv", "in_10bit.mp4",      "in_raw_30fps.h264"};
    for (const char *fixture : fixtures) {
        SCOPED_TRACE(fixture);
        ZTRef<ZTFileIOSource> source = openFileSource(fixture);
        const QJsonObject probed = probeMedia(fixturePath(fixture), {"-show_streams", "-show_format"});
        const QJsonArray streams = probed.value("streams").toArray();
        const QJsonObject format = probed.value("format").toObject();

        ASSERT_EQ(source->streamCount(), streams.size());
        // Stream counts by ffprobe's codec_type: video, audio and subtitle, in that order.
        int counts[3] = {0, 0, 0};
        for (int i = 0; i < streams.size(); ++i) {
            const QJsonObject stream = streams.at(i).toObject();
            const QString type = stream.value("codec_type").toString();
            counts[0] += type == "video";
            counts[1] += type == "audio";
            counts[2] += type == "subtitle";
            const char *language = source->streamLanguage(i);
            EXPECT_EQ(QString::fromUtf8(language), probeLanguage(stream)) << "stream " << i;
            // A stream without a language must give a null pointer, not an empty string.
            EXPECT_EQ(language == nullptr, probeLanguage(stream).isNull()) << "stream " << i;
        }
        EXPECT_EQ(source->videoStreamCount(), counts[0]);
        EXPECT_EQ(source->audioStreamCount(), counts[1]);
        EXPECT_EQ(source->subtitleStreamCount(), counts[2]);
        EXPECT_EQ(format.value("format_name").toString(), QString::fromUtf8(source->formatName()));
        // The time line starts with the selected streams (a cover image aside).
        QList<int> played{source->audioStream()};
        if (source->videoStream() >= 0
            && streams.at(source->videoStream())
                       .toObject()
                       .value("disposition")
                       .toObject()
                       .value("attached_pic")
                       .toInt()
                   == 0)
            played << source->videoStream();
        // Origin within 1 µs; the length is checked only when ffprobe gives one (not negative),
        // within 2 µs.
        EXPECT_NEAR(static_cast<double>(source->timeOrigin()),
                    static_cast<double>(probeTimeOrigin(fixturePath(fixture), played)), 1.0);
        const qint64 duration = probeTimeLineLength(fixturePath(fixture), played);
        if (duration >= 0) {
            EXPECT_NEAR(static_cast<double>(source->duration()), static_cast<double>(duration), 2.0);
        }
        if (source->videoStream() >= 0) {
            const QJsonObject video = streams.at(source->videoStream()).toObject();
            EXPECT_EQ(video.value("codec_type").toString(), "video");
            // The frame rate must equal both parts of ffprobe's r_frame_rate fraction.
            EXPECT_EQ(source->frameRateNum(), probeRationalPart(video.value("r_frame_rate"), 0));
            EXPECT_EQ(source->frameRateDen(), probeRationalPart(video.value("r_frame_rate"), 1));
        } else {
            EXPECT_EQ(counts[0], 0);
            // Without a video stream the frame rate numerator is 0.
            EXPECT_EQ(source->frameRateNum(), 0);
        }
        if (source->audioStream() >= 0)
            EXPECT_EQ(streams.at(source->audioStream()).toObject().value("codec_type").toString(), "audio");
        else
            EXPECT_EQ(counts[1], 0);
    }
}

TEST(FileIOSource, KindLookupsCountInContainerOrder)
{
    struct Case {
        const char *fixture; // in_multi_audio: video, audio, audio, audio; in_two_audio: audio, audio
        // A ZTIOSource member lookup, called through a pointer so one loop can cover each kind.
        int (ZTIOSource::*lookup)(int);
        int argument;
        int expected;
    };
    // In these cases, audioStreamAt(n) gives the container index of the n-th audio stream; the
    // ordinals fit the count of streams of that kind before the index (stream 3 has audio streams
    // 1 and 2 before it, so 2). Out-of-range arguments give 0.
    const Case cases[] = {
        {"in_multi_audio.mkv", &ZTIOSource::audioStreamAt, 0, 1},
        {"in_multi_audio.mkv", &ZTIOSource::audioStreamAt, 1, 2},
        {"in_multi_audio.mkv", &ZTIOSource::audioStreamAt, 2, 3},
        {"in_multi_audio.mkv", &ZTIOSource::audioStreamAt, 3, 0},
        {"in_multi_audio.mkv", &ZTIOSource::audioStreamAt, 5, 0},
        {"in_multi_audio.mkv", &ZTIOSource::audioStreamAt, -1, 0},
        {"in_multi_audio.mkv", &ZTIOSource::videoStreamAt, 0, 0},
        {"in_multi_audio.mkv", &ZTIOSource::subtitleStreamAt, 0, 0},
        {"in_multi_audio.mkv", &ZTIOSource::audioOrdinal, 2, 1},
        {"in_multi_audio.mkv", &ZTIOSource::audioOrdinal, 3, 2},
        {"in_multi_audio.mkv", &ZTIOSource::videoOrdinal, 3, 1},
        {"in_multi_audio.mkv", &ZTIOSource::audioOrdinal, 4, 0},
        {"in_multi_audio.mkv", &ZTIOSource::audioOrdinal, -2, 0},
        {"in_two_audio.mka", &ZTIOSource::audioStreamAt, 1, 1},
        {"in_two_audio.mka", &ZTIOSource::audioStreamAt, 5, 0},
        {"in_two_audio.mka", &ZTIOSource::audioOrdinal, 1, 1},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.fixture) + " argument " + std::to_string(test.argument));
        ZTRef<ZTFileIOSource> source = openFileSource(test.fixture);
        EXPECT_EQ(((*source).*test.lookup)(test.argument), test.expected);
    }
}

TEST(FileIOSource, PacketsReadAheadComeBackInFileOrder)
{
    ZTRef<ZTFileIOSource> source = openFileSource("av_5s.mp4");
    ASSERT_EQ(source->videoStream(), 0);
    ASSERT_EQ(source->audioStream(), 1);
    // Reading 40 video packets makes the source read the interleaved audio packets too, and it
    // queues them instead of dropping them.
    for (int i = 0; i < 40; ++i) {
        AVPacket *packet = source->nextVideoPacket();
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(packet->stream_index, 0);
        av_packet_free(&packet);
    }
    EXPECT_GT(source->queuedPacketCount(ZTMediaKind::Audio), 0);
    // Video packets are handed out as they are read, so none stay queued.
    EXPECT_EQ(source->queuedPacketCount(ZTMediaKind::Video), 0);

    std::vector<int64_t> audioTimes;
    while (AVPacket *packet = source->nextAudioPacket()) {
        EXPECT_EQ(packet->stream_index, 1);
        audioTimes.push_back(packet->dts);
        av_packet_free(&packet);
    }
    // Every audio packet, queued or read later, comes back in file order with no gap.
    EXPECT_EQ(audioTimes, probedPacketTimes("av_5s.mp4", 1));
    EXPECT_TRUE(source->isStreamAtEnd(1));
    EXPECT_FALSE(source->isStreamAtEnd(0));
    // Stream 0 still has unread video; stream 7 does not exist and counts as at its end.
    EXPECT_TRUE(source->isStreamAtEnd(7));
}

TEST(FileIOSource, SubtitleStreamReportsItsEnd)
{
    ZTRef<ZTFileIOSource> source = openFileSource("in_subtitle_only.srt");
    ASSERT_EQ(source->subtitleStream(), 0);
    int packets = 0;
    while (AVPacket *packet = source->nextSubtitlePacket()) {
        // The end flag stays clear while packets are still coming.
        EXPECT_FALSE(source->isStreamAtEnd(0));
        ++packets;
        av_packet_free(&packet);
    }
    // Every subtitle packet ffprobe lists is handed out before the end.
    EXPECT_EQ(packets, static_cast<int>(probedPacketTimes("in_subtitle_only.srt", 0).size()));
    EXPECT_TRUE(source->isStreamAtEnd(0));
}

TEST(FileIOSource, SeekLeadsEveryQueueWithOneFlushMarkerAndClearsTheEnd)
{
    ZTRef<ZTFileIOSource> source = openFileSource("in_text_subtitle.mkv");
    ASSERT_GE(source->subtitleStream(), 0);
    while (AVPacket *packet = source->nextVideoPacket())
        av_packet_free(&packet);
    while (AVPacket *packet = source->nextAudioPacket())
        av_packet_free(&packet);
    ASSERT_TRUE(source->isStreamAtEnd(source->videoStream()));
    ASSERT_TRUE(source->isStreamAtEnd(source->audioStream()));

    // The seek comes after both queues ran dry, so it must clear both end flags.
    ASSERT_TRUE(source->seekTo(1000000));
    EXPECT_FALSE(source->isStreamAtEnd(source->videoStream()));
    EXPECT_FALSE(source->isStreamAtEnd(source->audioStream()));
    // The three packet readers, called through member pointers so each queue is checked the same
    // way.
    AVPacket *(ZTIOSource::*const readers[])() = {&ZTIOSource::nextVideoPacket, &ZTIOSource::nextAudioPacket,
                                                  &ZTIOSource::nextSubtitlePacket};
    for (auto reader : readers) {
        AVPacket *first = ((*source).*reader)();
        // The first packet after the seek must be the flush marker, and exactly one: the second is
        // a real packet.
        EXPECT_TRUE(ZTIOSource::isFlushMarker(first));
        AVPacket *second = ((*source).*reader)();
        ASSERT_NE(second, nullptr);
        EXPECT_FALSE(ZTIOSource::isFlushMarker(second));
        dropPacket(first);
        dropPacket(second);
    }
}

TEST(FileIOSource, CoverPictureIsTheOnlyVideoPacketAndSeeksFollowTheAudio)
{
    ZTRef<ZTFileIOSource> source = openFileSource("in_cover.mp3");
    const int cover = source->videoStream();
    ASSERT_GE(cover, 0);
    const AVRational *audioTimeBase = source->streamTimeBase(source->audioStream());
    ASSERT_NE(audioTimeBase, nullptr);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "after open" : "after a seek");
        // After the seek the video queue opens with a flush marker, so it is skipped to reach the
        // picture.
        AVPacket *picture = source->nextVideoPacket();
        ASSERT_NE(picture, nullptr);
        if (ZTIOSource::isFlushMarker(picture))
            picture = source->nextVideoPacket();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->stream_index, cover);
        av_packet_free(&picture);
        // No second picture will come: no audio is read ahead looking for it
        // (after the seek the audio queue holds just its flush marker).
        EXPECT_EQ(source->nextVideoPacket(), nullptr);
        EXPECT_TRUE(source->isStreamAtEnd(cover));
        // After open nothing is queued; after the seek only the audio flush marker is (0 on pass
        // 0, 1 on pass 1).
        EXPECT_EQ(source->queuedPacketCount(ZTMediaKind::Audio), pass);
        ASSERT_TRUE(source->seekTo(1500000));
    }
    AVPacket *marker = source->nextAudioPacket();
    // The flush marker from the last seek comes first, before any audio.
    EXPECT_TRUE(ZTIOSource::isFlushMarker(marker));
    ZTAVPacketPtr audio(source->nextAudioPacket());
    ASSERT_NE(audio, nullptr);
    // The target counts from the file's start, the packet from the container's.
    const double seconds = static_cast<double>(audio->pts) * audioTimeBase->num / audioTimeBase->den
                           - probeTimeOrigin(fixturePath("in_cover.mp3"), {source->audioStream()}) / 1e6;
    // 1.0 < seconds ≤ 1.5: the first audio packet starts at or before the 1.5 s target and less
    // than half a second ahead of it.
    EXPECT_GT(seconds, 1.0);
    EXPECT_LE(seconds, 1.5);

    ZTMetadata *metadata = source->metadata();
    ASSERT_NE(metadata, nullptr);
    EXPECT_NE(metadata->coverPictureData(), nullptr);
    const QJsonArray coverPackets = probePackets(fixturePath("in_cover.mp3"), cover, "size");
    ASSERT_EQ(coverPackets.size(), 1);
    // The stored cover data has the size of the single cover packet ffprobe reports.
    EXPECT_EQ(metadata->coverPictureSize(), probeInteger(coverPackets.at(0).toObject().value("size")));
    // A file without a cover picture gives null cover data.
    EXPECT_EQ(openFileSource("av_5s.mp4")->metadata()->coverPictureData(), nullptr);
}

TEST(FileIOSource, FilesThatAreNotMediaFailToOpenCleanly)
{
    const char *fixtures[] = {"in_empty.mp4", "in_random.mkv", "in_text.mp4", "in_half_moov_at_end.mp4"};
    std::vector<std::string> paths;
    for (const char *fixture : fixtures)
        paths.push_back(fixturePathUtf8(fixture));
    // A path with no file behind it must fail the same way as the broken files.
    paths.push_back(fixturePathUtf8("av_5s.mp4") + ".missing");
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        ZTRef<ZTFileIOSource> source = ZTRef<ZTFileIOSource>::adopt(new ZTFileIOSource(path.c_str()));
        testing::internal::CaptureStdout();
        const int result = source->open(1);
        // Exactly this text goes to stdout, with no newline.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "open input Error123");
        EXPECT_LT(result, 0);
        // After a failed open every stream index is -1, and each query and action below gives its
        // empty result.
        EXPECT_EQ(source->videoStream(), -1);
        EXPECT_EQ(source->audioStream(), -1);
        EXPECT_EQ(source->subtitleStream(), -1);
        EXPECT_EQ(source->streamCount(), 0);
        EXPECT_EQ(source->nextVideoPacket(), nullptr);
        EXPECT_EQ(source->createVideoContext(), nullptr);
        EXPECT_FALSE(source->seekTo(0));
        EXPECT_EQ(source->metadata(), nullptr);
    }
}

TEST(FileIOSource, PathLengthLimit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A 4,095-byte path through nested folders (each name under NAME_MAX).
    std::string path = folder.path().toStdString();
    // Adds 200-byte folder names while there is room, so no single name goes past NAME_MAX; the
    // last name takes the rest of the length.
    while (path.size() + 201 < 4095 - 20)
        path += "/" + std::string(200, 'd');
    // The final name fills the path to exactly 4095 bytes, counting its own slash.
    path += "/" + std::string(4095 - path.size() - 1, 'f');
    ASSERT_EQ(path.size(), 4095u);
    ZTRef<ZTFileIOSource> whole = ZTRef<ZTFileIOSource>::adopt(new ZTFileIOSource(path.c_str()));
    EXPECT_EQ(std::string(whole->path()), path);
    // A path of 4095 bytes is kept whole; the folders are never created, since open is not called
    // on this source.
    EXPECT_TRUE(whole->isPathComplete());

    const std::string longer = path + "x";
    ZTRef<ZTFileIOSource> cut = ZTRef<ZTFileIOSource>::adopt(new ZTFileIOSource(longer.c_str()));
    EXPECT_FALSE(cut->isPathComplete());
    // One byte longer, and the stored path is cut to its first 4095 bytes and marked incomplete.
    EXPECT_EQ(std::string(cut->path()), path);
    testing::internal::CaptureStdout();
    // A cut path is never opened: open fails with the same message as an unreadable file.
    EXPECT_LT(cut->open(1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "open input Error123");
}

TEST(FileIOSource, HardwareFormatNegotiationNeverForcesAFormatTheStreamLacks)
{
    struct Case {
        int wanted;
        std::vector<AVPixelFormat> offered;
        AVPixelFormat chosen;
        bool complains;
    };
    const Case cases[] = {
        {AV_PIX_FMT_VAAPI, {AV_PIX_FMT_VAAPI, AV_PIX_FMT_YUV420P}, AV_PIX_FMT_VAAPI, false},
        {AV_PIX_FMT_VDPAU, {AV_PIX_FMT_CUDA, AV_PIX_FMT_VDPAU, AV_PIX_FMT_YUV420P}, AV_PIX_FMT_VDPAU, false},
        // The hardware cannot take a 10-bit stream: decoding stays 10-bit.
        {AV_PIX_FMT_VAAPI, {AV_PIX_FMT_YUV420P10LE}, AV_PIX_FMT_YUV420P10LE, true},
        {AV_PIX_FMT_VAAPI, {AV_PIX_FMT_CUDA, AV_PIX_FMT_YUV422P}, AV_PIX_FMT_YUV422P, true},
        {AV_PIX_FMT_NONE, {AV_PIX_FMT_YUV420P}, AV_PIX_FMT_YUV420P, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.wanted);
        ZTAVCodecContextPtr context(avcodec_alloc_context3(nullptr));
        std::atomic<int> wanted{test.wanted};
        // The wanted format reaches the negotiation callback through the context's opaque pointer,
        // as an atomic int.
        context->opaque = &wanted;
        std::vector<AVPixelFormat> offered = test.offered;
        // The offered list must end with AV_PIX_FMT_NONE, as FFmpeg's format lists do.
        offered.push_back(AV_PIX_FMT_NONE);
        testing::internal::CaptureStderr();
        // When the wanted format is offered, it is chosen. When it is not, these cases all get the
        // last format before the terminator and the complaint on stderr, even if a different
        // hardware format (CUDA) was offered.
        EXPECT_EQ(ZTFileIOSource::negotiateHardwareFormat(context.get(), offered.data()), test.chosen);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), test.complains ? "Failed to get HW surface format.\n" : "");
    }
}

TEST(FileIOSource, QueuesOfUnreadKindsStayWithinTheirBounds)
{
    const QString fixture = "in_long.mkv"; // one minute: video, audio, subtitles
    ZTRef<ZTFileIOSource> source = openFileSource(fixture);
    ASSERT_GE(source->audioStream(), 0);
    ASSERT_GE(source->subtitleStream(), 0);
    // The default bounds hold minutes of audio; small ones show the drop on a
    // one-minute clip (its audio alone is about 240 KB).
    const int64_t audioLimit = 16 * 1024;
    const int64_t subtitleLimit = 2 * 1024;
    source->setQueueByteLimit(ZTMediaKind::Audio, audioLimit);
    source->setQueueByteLimit(ZTMediaKind::Subtitle, subtitleLimit);

    int videoPackets = 0;
    while (AVPacket *packet = source->nextVideoPacket()) {
        ++videoPackets;
        av_packet_free(&packet);
        // The limit holds after each packet, not just at the end.
        ASSERT_LE(source->queuedBytes(ZTMediaKind::Audio), audioLimit);
        ASSERT_LE(source->queuedBytes(ZTMediaKind::Subtitle), subtitleLimit);
    }
    // Dropping other kinds must not lose any video packet.
    EXPECT_EQ(videoPackets, static_cast<int>(probedPacketTimes(fixture, source->videoStream()).size()));
    EXPECT_GT(source->droppedPacketCount(ZTMediaKind::Audio), 0);
    EXPECT_GT(source->droppedPacketCount(ZTMediaKind::Subtitle), 0);

    // What is left is the newest run of packets, without a gap, up to the end.
    const std::vector<int64_t> allAudio = probedPacketTimes(fixture, source->audioStream());
    std::vector<int64_t> kept;
    while (AVPacket *packet = source->nextAudioPacket()) {
        kept.push_back(packet->dts);
        av_packet_free(&packet);
    }
    ASSERT_FALSE(kept.empty());
    ASSERT_LT(kept.size(), allAudio.size());
    // The kept packets are exactly the last kept.size() dts values of ffprobe's list, so only the
    // oldest were dropped.
    EXPECT_EQ(kept, std::vector<int64_t>(allAudio.end() - static_cast<std::ptrdiff_t>(kept.size()), allAudio.end()));

    // After a seek the flush marker survives any amount of dropping.
    ASSERT_TRUE(source->seekTo(0));
    AVPacket *videoMarker = source->nextVideoPacket();
    // The flush marker leads the video queue after the seek.
    EXPECT_TRUE(ZTIOSource::isFlushMarker(videoMarker));
    while (AVPacket *packet = source->nextVideoPacket())
        av_packet_free(&packet);
    // Draining the video again refills the audio and subtitle queues past their limits, but each
    // still starts with its flush marker.
    EXPECT_TRUE(ZTIOSource::isFlushMarker(source->nextAudioPacket()));
    EXPECT_TRUE(ZTIOSource::isFlushMarker(source->nextSubtitlePacket()));
}

TEST(FileIOSource, DefaultQueueBoundsLeaveNormalReadAheadAlone)
{
    ZTRef<ZTFileIOSource> source = openFileSource("in_long.mkv");
    // Every kind's default limit is at least 1 MiB.
    for (int kind = 0; kind < ZTMediaKind::Count; ++kind)
        EXPECT_GE(source->queueByteLimit(kind), 1024 * 1024) << kind;
    while (AVPacket *packet = source->nextVideoPacket())
        av_packet_free(&packet);
    EXPECT_EQ(source->droppedPacketCount(ZTMediaKind::Audio), 0);
    // With the default limits, draining the video of the one-minute clip leaves every audio packet
    // queued.
    EXPECT_EQ(source->queuedPacketCount(ZTMediaKind::Audio),
              static_cast<int>(probedPacketTimes("in_long.mkv", source->audioStream()).size()));
}
