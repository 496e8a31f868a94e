// Feeds arbitrary packet sequences to the DVD subtitle decoder, or arbitrary
// subtitle files to the conversion of their text to UTF-8.
// Input layout:
//   byte 0        bit 7: a subtitle file follows (the rest of the input),
//                 decoded from the encoding detection finds and, by bits
//                 0-2, from one chosen in the Encoding menu; the text must
//                 come out as well-formed UTF-8.
//                 Else bit 0: the decoder has a palette; bits 1-2: the
//                 stream's time base (1/90000, 1/1000, 1/25, 1001/30000)
//   then packets  2-byte big-endian payload size, 1 time-stamp byte
//                 (0: none, 254: negative, 255: close to the int64 limit,
//                 else that many thousand ticks), the payload (cut short at
//                 the end of the input)
// Every finished picture must be a real RGBA picture within the 12-bit
// coordinate range.
#include "ZTAVPointers.h"
#include "ZTRef.h"
#include "ZTSubtitleFrame.h"
#include "ZTSubtitleTextEncoding.h"
#include "ZTVOBSubDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {
const AVRational TimeBases[4] = {{1, 90000}, {1, 1000}, {1, 25}, {1001, 30000}};

int64_t packetTime(uint8_t code)
{
    switch (code) {
    case 0:
        return AV_NOPTS_VALUE;
    case 254:
        return -5;
    case 255:
        return std::numeric_limits<int64_t>::max() - 1000;
    default:
        return int64_t(code) * 1000;
    }
}

void checkFrame(ZTSubtitleFrame *frame)
{
    const AVFrame *picture = frame->picture();
    if (!picture || picture->format != AV_PIX_FMT_RGBA || picture->width < 1 || picture->height < 1
        || picture->width > 4096 || picture->height > 4096 || !picture->data[0])
        __builtin_trap();
    // Every byte of the picture is readable.
    unsigned sum = 0;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < 4 * picture->width; ++x)
            sum += picture->data[0][y * picture->linesize[0] + x];
    if (sum == 0xffffffffu)
        fputc(' ', stderr);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The decoder's notes on standard output and the scaler's on standard
    // error would drown the fuzzer's own.
    av_log_set_level(AV_LOG_QUIET);
    if (!freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

namespace {
const char *const ChosenEncodings[8] = {"UTF-8",        "GB18030",  "BIG5",   "SHIFT_JIS",
                                        "WINDOWS-1252", "UTF-16LE", "EUC-KR", "WINDOWS-1251"};

void convertText(uint8_t mode, const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    for (const char *encoding : {"", ChosenEncodings[mode & 7]}) {
        std::string text;
        // Every encoding the menu offers is known.
        if (!ZTSubtitleTextEncoding::toUtf8(bytes, encoding, &text))
            __builtin_trap();
        if (!ZTSubtitleTextEncoding::isValidUtf8(text) || text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 0x80) {
        convertText(data[0], data + 1, size - 1);
        return 0;
    }
    const bool hasPalette = data[0] & 1;
    auto decoder = ZTRef<ZTVOBSubDecoder>::adopt(new ZTVOBSubDecoder(hasPalette));
    if (hasPalette) {
        uint32_t palette[ZTVOBSubDecoder::PaletteSize];
        for (int i = 0; i < ZTVOBSubDecoder::PaletteSize; ++i)
            palette[i] = 0x108080u + 0x0e0000u * static_cast<uint32_t>(i) + 0x000507u * static_cast<uint32_t>(i);
        decoder->setPalette(palette);
    }
    const AVRational timeBase = TimeBases[(data[0] >> 1) & 3];
    decoder->setTimeBase(timeBase.num, timeBase.den);

    ZTAVPacketPtr packet(av_packet_alloc());
    size_t at = 1;
    while (at + 3 <= size) {
        const size_t announced = size_t(data[at]) << 8 | data[at + 1];
        const int64_t pts = packetTime(data[at + 2]);
        at += 3;
        const size_t payload = announced < size - at ? announced : size - at;
        // A packet of its own, so that reads past the payload are caught.
        if (av_new_packet(packet.get(), static_cast<int>(payload)) < 0)
            return 0;
        if (payload > 0)
            memcpy(packet->data, data + at, payload);
        packet->pts = pts;
        at += payload;
        decoder->decodePacket(packet.get());
        av_packet_unref(packet.get());
        auto frame = ZTRef<ZTSubtitleFrame>::adopt(decoder->completedFrame());
        if (frame)
            checkFrame(frame.get());
    }
    return 0;
}
