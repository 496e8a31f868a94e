// Decodes the DVD subtitle fixtures with the decoder and with FFmpeg's own
// DVD subtitle decoder, packet by packet as FFmpeg's demuxer reads them, and
// compares what both see with what the fixture was written to hold.
#include "DVDSubFixture.h"
#include "TestFixtures.h"
#include "VOBSubTestSupport.h"
#include "ZTDVDPalette.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace vobsubtest;

namespace {

struct Subtitle {
    int64_t startUs = 0;
    int64_t endUs = 0;
    int width = 0;
    int height = 0;
    std::vector<int> alpha;     // per pixel, 0-255
    std::vector<int> colourKey; // per pixel: FFmpeg's palette index (FFmpeg only)
    std::vector<uint32_t> rgb;  // per pixel
};

struct AVFormatContextDeleter {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, AVFormatContextDeleter>;

class SubtitleFile {
public:
    // Opens the file, finds stream info, picks the best subtitle and video streams, then reads
    // every packet and keeps clones of those on the subtitle stream. Other packets are
    // unreferenced so the one packet is reused. If opening or stream info fails, it returns early
    // and isOpen() stays false.
    explicit SubtitleFile(const std::string &path)
    {
        AVFormatContext *context = nullptr;
        if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
            return;
        m_context.reset(context);
        if (avformat_find_stream_info(context, nullptr) < 0)
            return;
        // av_find_best_stream returns a negative error code when the file has no such stream, and
        // isOpen() checks for that.
        m_subtitle = av_find_best_stream(context, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
        m_video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        ZTAVPacketPtr packet(av_packet_alloc());
        while (av_read_frame(context, packet.get()) >= 0) {
            if (packet->stream_index == m_subtitle)
                m_packets.emplace_back(av_packet_clone(packet.get()));
            av_packet_unref(packet.get());
        }
    }
    // subtitleStream() and videoStartUs() index the stream array without checks, so call them only
    // after this returns true.
    bool isOpen() const { return m_context && m_subtitle >= 0 && m_video >= 0; }
    AVStream *subtitleStream() const { return m_context->streams[m_subtitle]; }
    int64_t videoStartUs() const
    {
        const AVStream *video = m_context->streams[m_video];
        // Gives the video start in microseconds. checkFile adds it to the fixture's written times,
        // putting those times on the file's timeline.
        return av_rescale_q(video->start_time, video->time_base, AV_TIME_BASE_Q);
    }
    // The subtitle packets in file order.
    const std::vector<ZTAVPacketPtr> &packets() const { return m_packets; }

private:
    FormatPtr m_context;
    int m_subtitle = -1;
    int m_video = -1;
    std::vector<ZTAVPacketPtr> m_packets;
};

// Converts times from the stream time base to microseconds. For example, with a 1/1000 base a
// start of 2500 becomes 2,500,000 µs. Leaves colourKey empty, so this Subtitle can only be the
// "ours" side of expectSameInteriorColours.
Subtitle fromOurFrame(const ZTSubtitleFrame &frame, AVRational timeBase)
{
    Subtitle subtitle;
    const AVFrame *picture = frame.picture();
    subtitle.startUs = av_rescale_q(frame.startTime(), timeBase, AV_TIME_BASE_Q);
    subtitle.endUs = av_rescale_q(frame.endTime(), timeBase, AV_TIME_BASE_Q);
    subtitle.width = picture->width;
    subtitle.height = picture->height;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            const Rgba p = pixel(picture, x, y);
            subtitle.alpha.push_back(p.a);
            // Packs as 0xRRGGBB, the same layout as the low 24 bits of FFmpeg's palette entries,
            // so the two rgb vectors compare channel by channel.
            subtitle.rgb.push_back(static_cast<uint32_t>(p.r << 16 | p.g << 8 | p.b));
        }
    return subtitle;
}

// Feeds the subtitle packets in file order and collects a subtitle whenever a packet completes
// one. A unit spread over several packets therefore yields one entry, which keeps the count
// comparable with FFmpeg's.
std::vector<Subtitle> decodeWithOurs(const SubtitleFile &file)
{
    const AVStream *stream = file.subtitleStream();
    uint32_t palette[16] = {};
    const bool hasPalette = ZTDVDPalette::parse(stream->codecpar->extradata, stream->codecpar->extradata_size, palette);
    // Stdout is captured only around construction, and the captured text is discarded.
    testing::internal::CaptureStdout(); // the missing-palette note
    auto decoder = ZTRef<ZTVOBSubDecoder>::adopt(new ZTVOBSubDecoder(hasPalette));
    testing::internal::GetCapturedStdout();
    if (hasPalette)
        decoder->setPalette(palette);
    // The time base is set before any packet is decoded, because fromOurFrame converts the frames'
    // times with this same base.
    decoder->setTimeBase(stream->time_base.num, stream->time_base.den);
    std::vector<Subtitle> subtitles;
    for (const ZTAVPacketPtr &packet : file.packets()) {
        decoder->decodePacket(packet.get());
        // A null frame means no unit is complete yet. adopt takes over the returned reference.
        auto frame = ZTRef<ZTSubtitleFrame>::adopt(decoder->completedFrame());
        if (frame)
            subtitles.push_back(fromOurFrame(*frame, stream->time_base));
    }
    return subtitles;
}

// AVSubtitle::pts is in AV_TIME_BASE (microsecond) units, while the display times are milliseconds
// after it. For example, pts 2,000,000 with end_display_time 1500 gives endUs 3,500,000.
Subtitle fromFFmpegRect(const AVSubtitle &decoded, const AVSubtitleRect &rect)
{
    Subtitle subtitle;
    subtitle.startUs = decoded.pts + decoded.start_display_time * int64_t(1000);
    subtitle.endUs = decoded.pts + decoded.end_display_time * int64_t(1000);
    subtitle.width = rect.w;
    subtitle.height = rect.h;
    // data[1] holds the palette as 32-bit entries with alpha in the top byte. data[0] holds one
    // palette index byte per pixel, with rows linesize[0] apart.
    const auto *colours = reinterpret_cast<const uint32_t *>(rect.data[1]);
    for (int y = 0; y < rect.h; ++y)
        for (int x = 0; x < rect.w; ++x) {
            const int index = rect.data[0][y * rect.linesize[0] + x];
            subtitle.alpha.push_back(static_cast<int>(colours[index] >> 24));
            subtitle.colourKey.push_back(index);
            subtitle.rgb.push_back(colours[index] & 0xffffff);
        }
    return subtitle;
}

// Runs FFmpeg's DVD subtitle decoder over the same packets. pkt_timebase tells it the packets'
// time base. A packet counts only when decoding succeeds, sets got, and gives a subtitle with
// exactly one rectangle.
std::vector<Subtitle> decodeWithFFmpeg(const SubtitleFile &file)
{
    const AVStream *stream = file.subtitleStream();
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
    ZTAVCodecContextPtr context(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(context.get(), stream->codecpar);
    context->pkt_timebase = stream->time_base;
    std::vector<Subtitle> subtitles;
    // If the decoder cannot be opened, the list comes back empty, and checkFile's count assertion
    // then fails.
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return subtitles;
    for (const ZTAVPacketPtr &packet : file.packets()) {
        AVSubtitle decoded = {};
        int got = 0;
        if (avcodec_decode_subtitle2(context.get(), &decoded, &got, packet.get()) >= 0 && got) {
            if (decoded.num_rects == 1)
                subtitles.push_back(fromFFmpegRect(decoded, *decoded.rects[0]));
            // avsubtitle_free is reached only when a subtitle was produced, including ones with
            // other rectangle counts that were not kept.
            avsubtitle_free(&decoded);
        }
    }
    return subtitles;
}

// Where FFmpeg's picture is one colour over a 5x5 neighbourhood, ours shows
// that colour: no chroma of a neighbouring colour bleeds in. Returns the
// number of pixels compared.
int expectSameInteriorColours(const Subtitle &ours, const Subtitle &reference)
{
    int compared = 0;
    // Starting two pixels in from each edge keeps the 5x5 window inside the picture. A picture
    // under 5 pixels in either dimension compares nothing.
    for (int y = 2; y < reference.height - 2; ++y)
        for (int x = 2; x < reference.width - 2; ++x) {
            const int at = y * reference.width + x;
            // Transparent centre pixels are skipped. A pixel counts as uniform only if all 25
            // palette indices equal the centre's.
            bool uniform = reference.alpha[at] > 0;
            for (int dy = -2; dy <= 2 && uniform; ++dy)
                for (int dx = -2; dx <= 2 && uniform; ++dx)
                    uniform = reference.colourKey[(y + dy) * reference.width + x + dx] == reference.colourKey[at];
            if (!uniform)
                continue;
            ++compared;
            // Shifts 0, 8 and 16 check blue, green and red, each within ±4.
            for (int shift = 0; shift <= 16; shift += 8) {
                const int mine = ours.rgb[at] >> shift & 0xff;
                const int theirs = reference.rgb[at] >> shift & 0xff;
                EXPECT_NEAR(mine, theirs, 4) << "at " << x << "," << y << " (bit " << shift << ")";
                // Stops at the first channel out of tolerance, so one bad picture reports one
                // failure. The count so far is still added to the caller's total.
                if (std::abs(mine - theirs) > 4)
                    return compared;
            }
        }
    return compared;
}

// Both decoders must yield exactly as many subtitles as the fixture table lists. Each one is then
// checked for times against FFmpeg and the fixture, for size, for per-pixel opacity and, when
// comparesColours is set, for interior colours.
void checkFile(const QString &fixture, bool comparesColours)
{
    const SubtitleFile file(fixturePathUtf8(fixture));
    ASSERT_TRUE(file.isOpen());
    const std::vector<Subtitle> ours = decodeWithOurs(file);
    const std::vector<Subtitle> reference = decodeWithFFmpeg(file);
    // The number of entries in the fixture array.
    const size_t expectedCount = sizeof dvdsub::FixtureSubtitles / sizeof dvdsub::FixtureSubtitles[0];
    ASSERT_EQ(reference.size(), expectedCount);
    ASSERT_EQ(ours.size(), expectedCount);
    const int64_t offsetUs = file.videoStartUs();
    int coloursCompared = 0;
    for (size_t i = 0; i < expectedCount; ++i) {
        const dvdsub::FixtureSubtitle &written = dvdsub::FixtureSubtitles[i];
        const Subtitle &mine = ours[i];
        const Subtitle &theirs = reference[i];
        SCOPED_TRACE(fixture.toStdString() + " " + written.name);
        // FFmpeg counts display times in whole milliseconds.
        EXPECT_NEAR(mine.startUs, theirs.startUs, 1000);
        EXPECT_NEAR(mine.endUs, theirs.endUs, 1000);
        EXPECT_NEAR(mine.startUs, written.startMs * 1000 + offsetUs, 1000);
        EXPECT_NEAR(mine.endUs, dvdsub::fixtureEndMs(written) * 1000 + offsetUs, 1000);
        ASSERT_EQ(mine.width, theirs.width);
        ASSERT_EQ(mine.height, theirs.height);
        EXPECT_EQ(mine.width, written.visibleWidth);
        EXPECT_EQ(mine.height, written.visibleHeight);
        // Same shape and opacity, pixel by pixel (4-bit opacity: ours x16, FFmpeg's x17).
        for (size_t p = 0; p < mine.alpha.size(); ++p)
            ASSERT_EQ(mine.alpha[p], theirs.alpha[p] / 17 * 16) << "pixel " << p;
        if (comparesColours)
            coloursCompared += expectSameInteriorColours(mine, theirs);
    }
    if (comparesColours) {
        // Requiring more than 1000 compared pixels keeps the colour check from passing with
        // nothing compared.
        EXPECT_GT(coloursCompared, 1000);
    }
}

} // namespace

TEST(ZTVOBSubFixture, MatroskaSubtitlesMatchFFmpegDecoder)
{
    // The Matroska file carries a palette in its extradata, so colours are compared as well.
    checkFile(QStringLiteral("dvdsub_9s.mkv"), true);
}

TEST(ZTVOBSubFixture, ProgramStreamSubtitlesMatchFFmpegDecoder)
{
    // No palette in a program stream: only times, sizes and opacity compare.
    checkFile(QStringLiteral("dvdsub_9s.mpg"), false);
}

TEST(ZTVOBSubFixture, AUnitSplitIntoPacksGivesTheSamePicture)
{
    // The third subtitle packet is decoded once whole and once cut into three pieces. Nothing may
    // come out before the last piece, and the assembled result must have the same times and
    // identical pixels.
    const SubtitleFile file(fixturePathUtf8(QStringLiteral("dvdsub_9s.mkv")));
    ASSERT_TRUE(file.isOpen());
    const std::vector<ZTAVPacketPtr> &packets = file.packets();
    ASSERT_EQ(packets.size(), 3u);
    const AVPacket &stripes = *packets[2];
    // The payload must reach past the first two pieces so the third piece is non-empty.
    ASSERT_GT(stripes.size, 4048);

    auto whole = ZTRef<ZTVOBSubDecoder>::adopt(new ZTVOBSubDecoder(true));
    // Both decoders get the same 1/1000 base, so their start and end times can be compared
    // directly.
    whole->setTimeBase(1, 1000);
    ZTRef<ZTSubtitleFrame> expected = feed(*whole, stripes.data, stripes.size, stripes.pts);
    ASSERT_TRUE(expected);

    // The payload sizes of 2,048-byte DVD packs: the first carries a time stamp.
    auto split = ZTRef<ZTVOBSubDecoder>::adopt(new ZTVOBSubDecoder(true));
    split->setTimeBase(1, 1000);
    EXPECT_FALSE(feed(*split, stripes.data, 2019, stripes.pts));
    EXPECT_FALSE(feed(*split, stripes.data + 2019, 2024, AV_NOPTS_VALUE));
    // 2019 + 2024 = 4043, so this piece is the rest of the payload.
    ZTRef<ZTSubtitleFrame> assembled = feed(*split, stripes.data + 4043, stripes.size - 4043, AV_NOPTS_VALUE);
    ASSERT_TRUE(assembled);
    EXPECT_EQ(assembled->startTime(), expected->startTime());
    EXPECT_EQ(assembled->endTime(), expected->endTime());
    const AVFrame *a = assembled->picture();
    const AVFrame *b = expected->picture();
    ASSERT_EQ(a->width, b->width);
    ASSERT_EQ(a->height, b->height);
    // Rows are compared through each frame's own linesize over 4 bytes per pixel, so padding at
    // the row ends is not compared.
    for (int y = 0; y < a->height; ++y)
        ASSERT_EQ(memcmp(a->data[0] + y * a->linesize[0], b->data[0] + y * b->linesize[0], 4 * a->width), 0)
            << "row " << y;
}
