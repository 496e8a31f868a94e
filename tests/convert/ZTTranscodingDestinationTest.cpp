/*
 * Prepares ZTTranscodingDestination encoders over fixture clips and checks the settings FFmpeg
 * receives: picture size, encoder names, bit rates, time bases, pixel format, channel count,
 * sample rate and the muxer chosen for the output. Presets come either from the shipped catalogue
 * or from PresetBuilder. Each case builds a fresh source and destination, prepares the encoders
 * without opening them and reads the resulting AVCodecContext values. One case goes on to open the
 * output for an audio-only source and then discards it.
 */
#include "MediaProbe.h"
#include "PresetBuilder.h"
#include "TestFixtures.h"
#include "TranscodingTestSupport.h"
#include "ZTDemuxerSource.h"
#include "ZTFormatDescriptionMgr.h"
#include "ZTRef.h"
#include "ZTTranscodingDestination.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
// A destination over a fixture clip with its encoders prepared (not opened).
struct PreparedDestination {
    // source is declared before destination, so it is built first and can be handed to the
    // destination's constructor.
    ZTRef<ZTDemuxerSource> source;
    ZTRef<ZTTranscodingDestination> destination;
    bool prepared = false;

    PreparedDestination(const QString &fixture, ZTFormatDescription *format, const QString &output)
        : source(ZTRef<ZTDemuxerSource>::adopt(openFixtureSource(fixture))),
          destination(ZTRef<ZTTranscodingDestination>::adopt(
              new ZTTranscodingDestination(output.toUtf8().constData(), format, source.get())))
    {
        // The outcome is stored rather than asserted, so each test checks it under its own trace.
        prepared = destination->prepareEncoders(nullptr);
    }
};

ZTFormatDescription *shippedPreset(ZTFormatDescriptionMgr *catalogue, const char *name)
{
    // formatDescription(0, f) yields null past the last preset, which ends the loop; only group 0
    // is searched.
    for (int f = 0; ZTFormatDescription *preset = catalogue->formatDescription(0, f); ++f) {
        if (QString(preset->name()) == name)
            return preset;
    }
    // A non-fatal failure; the caller's ASSERT_TRUE on the null result stops the test.
    ADD_FAILURE() << "no preset " << name;
    return nullptr;
}

TEST(TranscodingDestination, PictureSizeFollowsTheChosenResolutionOrTheSourceWithinTheCodecLimits)
{
    ZTRef<ZTFormatDescriptionMgr> catalogue = ZTRef<ZTFormatDescriptionMgr>::adopt(loadShippedCatalogue());
    ZTFormatDescription *mp4 = shippedPreset(catalogue.get(), "MP4");
    ASSERT_TRUE(mp4);
    struct Case {
        const char *fixture;
        int resolutionIndex;
        int width;
        int height;
    } cases[] = {
        {"conv_30fps.mp4", 0, 320, 240},      // "Auto": the source's size
        {"conv_tiny.mp4", 0, 320, 240},       // "Auto" below the smallest H.264 size: raised side by side
        {"conv_anamorphic.mp4", 0, 512, 288}, // "Auto" at the display width of non-square pixels
        {"conv_30fps.mp4", 7, 1280, 720},     // a chosen size
        {"conv_tiny.mp4", 2, 360, 270},
    };
    QTemporaryDir folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " index " + std::to_string(c.resolutionIndex));
        // The shared MP4 preset is changed in place, so every case sets its own index before
        // building the destination.
        mp4->videoDescription()->setResolutionIndex(c.resolutionIndex);
        // Each pass reuses out.mp4; the previous pass's destination went out of scope at the end
        // of its iteration.
        PreparedDestination prepared(c.fixture, mp4, folder.filePath("out.mp4"));
        ASSERT_TRUE(prepared.prepared);
        const AVCodecContext *video = prepared.destination->videoEncoder();
        EXPECT_EQ(video->width, c.width);
        EXPECT_EQ(video->height, c.height);
    }
}

TEST(TranscodingDestination, EncoderSettingsFollowThePresetAndTheSource)
{
    struct Case {
        const char *label;
        PresetBuilder preset;
        const char *fixture;
        const char *videoEncoder;
        int64_t videoBitRate;
        AVRational videoTimeBase;
        const char *audioEncoder;
        int64_t audioBitRate;
        int sampleRate;
    } cases[] = {
        // The estimate for 320x240 at 30 fps lies below the H.264 list, so its first real entry; the
        // audio rate is the source's (-1), plus the AAC boost.
        {"derived rates", {0, 101, 1}, "conv_30fps.mp4", "libx264", 640000, {1, 30}, "aac", -1, 44100},
        // An explicit rate gets 30 % headroom; AAC always 100 kbit/s on top.
        {"explicit rates",
         {0, 101, 1, 0, 0, 2000000, 0, 0, 128000},
         "conv_30fps.mp4",
         "libx264",
         2600000,
         {1, 30},
         "aac",
         228000,
         44100},
        {"chosen frame rate",
         {4, 101, 2, 0, 0, 0, 1, 25, 192000},
         "conv_20fps.mkv",
         "libx264",
         640000,
         {1, 25},
         "libmp3lame",
         192000,
         48000},
        // Xvid by its own encoder; MP3 takes 48 kHz as it is; Matroska tells no audio rate, so the
        // lowest of the MP3 list.
        {"xvid", {5, 106, 2}, "conv_20fps.mkv", "libxvid", 640000, {1, 20}, "libmp3lame", 32000, 48000},
        // WebM leaves the Vorbis rate to the encoder.
        {"webm vorbis",
         {3, 103, 15, 0, 0, 0, 0, 0, 128000},
         "conv_30fps.mp4",
         "libvpx",
         640000,
         {1, 30},
         "libvorbis",
         0,
         44100},
    };
    QTemporaryDir folder;
    // Rates come from the source or from the preset: "chosen frame rate" turns the 20 fps clip
    // into a 1/25 time base.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ZTRef<ZTFormatDescription> format = ZTRef<ZTFormatDescription>::adopt(c.preset.build());
        // The output name takes the built preset's extension, so each case writes a file its
        // container expects.
        PreparedDestination prepared(c.fixture, format.get(), folder.filePath(QString("out.") + format->extension()));
        ASSERT_TRUE(prepared.prepared);
        const AVCodecContext *video = prepared.destination->videoEncoder();
        EXPECT_STREQ(video->codec->name, c.videoEncoder);
        // For explicit rates: 2000000 with 30 % headroom is 2600000, and the AAC 128000 plus
        // 100000 gives 228000.
        EXPECT_EQ(video->bit_rate, c.videoBitRate);
        // av_cmp_q returns 0 only for equal rationals, so 1/30 and 2/60 count as the same time
        // base.
        EXPECT_EQ(av_cmp_q(video->time_base, c.videoTimeBase), 0)
            << video->time_base.num << "/" << video->time_base.den;
        // The frame rate must be the exact inverse of the time base, 30/1 for 1/30.
        EXPECT_EQ(av_cmp_q(video->framerate, av_inv_q(c.videoTimeBase)), 0);
        EXPECT_EQ(video->pix_fmt, AV_PIX_FMT_YUV420P);
        const AVCodecContext *audio = prepared.destination->audioEncoder();
        EXPECT_STREQ(audio->codec->name, c.audioEncoder);
        // -1 marks a rate derived from the source: the expectation is the probed bit_rate of
        // stream 1 plus the 100000 AAC boost.
        if (c.audioBitRate >= 0) {
            EXPECT_EQ(audio->bit_rate, c.audioBitRate);
        } else {
            const QJsonArray streams = probeStreams(fixturePath(c.fixture));
            EXPECT_EQ(audio->bit_rate, probeInteger(streams.at(1).toObject().value("bit_rate")) + 100000);
        }
        EXPECT_EQ(audio->sample_rate, c.sampleRate);
        EXPECT_EQ(audio->time_base.num, 1);
        // The audio time base is one tick per sample, 1/44100 for a 44.1 kHz encoder.
        EXPECT_EQ(audio->time_base.den, c.sampleRate);
    }
}

TEST(TranscodingDestination, AudioLayoutIsTheSourcesWhenTheEncoderTakesIt)
{
    // A stereo AAC source into MP3 stays stereo; a mono sine into AAC stays mono (FFmpeg's AAC
    // encoder lists no layouts: the codec's options are chosen from).
    QTemporaryDir folder;
    ZTRef<ZTFormatDescription> mp3 = ZTRef<ZTFormatDescription>::adopt(PresetBuilder{1, 0, 2}.build());
    PreparedDestination stereo("conv_30fps.mp4", mp3.get(), folder.filePath("out.mp3"));
    ASSERT_TRUE(stereo.prepared);
    // MP3 takes the source's two channels as they are.
    EXPECT_EQ(stereo.destination->audioEncoder()->ch_layout.nb_channels, 2);
    ZTRef<ZTFormatDescription> aac = ZTRef<ZTFormatDescription>::adopt(PresetBuilder{109, 0, 1}.build());
    PreparedDestination mono("conv_20fps.mkv", aac.get(), folder.filePath("out.m4a"));
    ASSERT_TRUE(mono.prepared);
    // The mono source stays mono though the AAC encoder lists no layouts.
    EXPECT_EQ(mono.destination->audioEncoder()->ch_layout.nb_channels, 1);
    PreparedDestination stereoAac("conv_30fps.mp4", aac.get(), folder.filePath("stereo.m4a"));
    ASSERT_TRUE(stereoAac.prepared);
    // The same AAC preset over a stereo source keeps two channels, so the count follows the source
    // rather than one fixed layout.
    EXPECT_EQ(stereoAac.destination->audioEncoder()->ch_layout.nb_channels, 2);
    // 96 kHz is beyond every MP3 encoder: the codec's highest rate.
    PreparedDestination high("conv_96k.wav", mp3.get(), folder.filePath("high.mp3"));
    ASSERT_TRUE(high.prepared);
    EXPECT_EQ(high.destination->audioEncoder()->sample_rate, 48000);
}

TEST(TranscodingDestination, MpegProgramStreamsUseTheDvdMuxerWithFixedMpeg2Settings)
{
    struct Case {
        int formatID;
        const char *fixture;
        int gop;
    } cases[] = {{8, "conv_30fps.mp4", 18}, {12, "conv_tiny.mp4", 15}};
    QTemporaryDir folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formatID);
        ZTRef<ZTFormatDescription> format =
            ZTRef<ZTFormatDescription>::adopt(PresetBuilder{c.formatID, 113, 3}.build());
        // Both format IDs produce the mpg extension, yet the muxer below is dvd rather than one
        // guessed from that extension.
        ASSERT_STREQ(format->extension(), "mpg");
        PreparedDestination prepared(c.fixture, format.get(), folder.filePath("out.mpg"));
        ASSERT_TRUE(prepared.prepared);
        EXPECT_STREQ(prepared.destination->outputContext()->oformat->name, "dvd");
        const AVCodecContext *video = prepared.destination->videoEncoder();
        EXPECT_EQ(video->codec_id, AV_CODEC_ID_MPEG2VIDEO);
        // The GOP length differs by source: 18 for the 30 fps clip and 15 for the tiny one.
        EXPECT_EQ(video->gop_size, c.gop);
        // Minimum and maximum rate equal the bit rate, holding the stream at a constant rate.
        EXPECT_EQ(video->max_b_frames, 2);
        EXPECT_EQ(video->rc_max_rate, video->bit_rate);
        EXPECT_EQ(video->rc_min_rate, video->bit_rate);
        EXPECT_EQ(prepared.destination->audioEncoder()->codec_id, AV_CODEC_ID_MP2);
    }
    // Any other container is chosen by the file's extension.
    ZTRef<ZTFormatDescription> ts = ZTRef<ZTFormatDescription>::adopt(PresetBuilder{6, 113, 3}.build());
    PreparedDestination other("conv_30fps.mp4", ts.get(), folder.filePath("out.ts"));
    ASSERT_TRUE(other.prepared);
    // A .ts output is matched by its extension to the mpegts muxer.
    EXPECT_STREQ(other.destination->outputContext()->oformat->name, "mpegts");
}

TEST(TranscodingDestination, SourceWithoutVideoGetsNoVideoStream)
{
    QTemporaryDir folder;
    ZTRef<ZTFormatDescription> format = ZTRef<ZTFormatDescription>::adopt(PresetBuilder{0, 101, 1}.build());
    PreparedDestination prepared("audio_only_3s.m4a", format.get(), folder.filePath("out.mp4"));
    ASSERT_TRUE(prepared.prepared);
    // With no video stream, the frame duration is 0.
    EXPECT_EQ(prepared.destination->videoFrameDuration(), 0);
    // openOutput follows FFmpeg's convention that a negative value is an error.
    ASSERT_GE(prepared.destination->openOutput(), 0);
    const AVFormatContext *output = prepared.destination->outputContext();
    ASSERT_EQ(output->nb_streams, 1u);
    // Only the audio stream is created, at index 0.
    EXPECT_EQ(output->streams[0]->codecpar->codec_type, AVMEDIA_TYPE_AUDIO);
    // The opened output is discarded rather than finished, so the case ends without a complete
    // file.
    prepared.destination->discardOutput();
}
}
