/*
 * Reassembles DVD bitmap subtitle units from packets and turns each complete unit into a
 * positioned subtitle frame. decodePacket opens a unit from a packet whose first four bytes give
 * the unit size and the control offset. It appends later packets until the assembled count equals
 * that size. finishUnit then parses the control sequences for times, area, colours, transparency
 * and field offsets, and hands the unit to ZTVOBSubBitmap to decode and crop. The latest packet
 * time anchors every control sequence date, and the finished frame waits until completedFrame()
 * takes it or the next packet clears it.
 */
#include "ZTVOBSubDecoder.h"

#include "ZTDVDPacket.h"
#include "ZTSubtitleFrame.h"

#include <cstdio>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace {
// Every unit is assembled in a buffer of the largest size a unit can announce.
constexpr int32_t UnitCapacity = 65535;
// Control sequence dates count in units of 1,024 ticks of the 90 kHz clock.
constexpr int64_t TicksPerDate = 1024;
// Dates, once multiplied by TicksPerDate, are rescaled from this clock; it is also the time base
// until setTimeBase changes it.
constexpr AVRational DateClock = {1, 90000};

// Command bytes of a control sequence. Codes not listed here are skipped as single bytes with no
// arguments.
enum Command : uint8_t {
    ForcedStart = 0x00,
    Start = 0x01,
    Stop = 0x02,
    SetColours = 0x03,
    SetTransparency = 0x04,
    SetArea = 0x05,
    SetFieldOffsets = 0x06,
    EndOfSequence = 0xFF,
};

// Reads two bytes as an unsigned big-endian value from 0 to 65535; {0x01, 0x2c} gives 300.
int bigEndian16(const uint8_t *bytes)
{
    return bytes[0] << 8 | bytes[1];
}

// The four 4-bit values of a colour or transparency command, colour 3 first.
void unpackNibbles(const uint8_t bytes[2], uint8_t values[4])
{
    // For example, bytes {0x12, 0x34} give values {4, 3, 2, 1}.
    values[3] = bytes[0] >> 4;
    values[2] = bytes[0] & 0x0f;
    values[1] = bytes[1] >> 4;
    values[0] = bytes[1] & 0x0f;
}
} // namespace

ZTVOBSubDecoder::ZTVOBSubDecoder(bool hasPalette)
    : m_unitSize(0),
      m_assembled(0),
      m_controlOffset(0),
      m_packetTime(0),
      m_startTime(AV_NOPTS_VALUE),
      m_endTime(AV_NOPTS_VALUE),
      m_forced(0),
      m_x(0),
      m_y(0),
      m_width(0),
      m_height(0),
      m_topFieldOffset(0),
      m_bottomFieldOffset(0),
      m_palette(),
      m_timeBaseNum(DateClock.num),
      m_timeBaseDen(DateClock.den)
{
    // This only warns; the palette stays zeroed until setPalette fills it.
    if (!hasPalette)
        fputs("decvobsub: input color palette is empty!", stdout);
}

ZTVOBSubDecoder::~ZTVOBSubDecoder()
{
    dropUnit();
}

void ZTVOBSubDecoder::setPalette(const uint32_t palette[PaletteSize])
{
    memcpy(m_palette, palette, sizeof m_palette);
}

void ZTVOBSubDecoder::setTimeBase(int num, int den)
{
    // A zero or negative part is refused, and the previous time base stays.
    if (num <= 0 || den <= 0)
        return;
    m_timeBaseNum = num;
    m_timeBaseDen = den;
}

ZTSubtitleFrame *ZTVOBSubDecoder::completedFrame()
{
    return m_completedFrame.take();
}

int ZTVOBSubDecoder::decodePacket(const AVPacket *packet)
{
    // A frame the caller did not take is not leaked.
    m_completedFrame.reset();
    // Invalid packets are ignored, but they still clear the previous frame and leave any unit in
    // progress untouched.
    if (!packet || packet->size < 0 || (packet->size > 0 && !packet->data))
        return 0;

    // A non-zero m_unitSize marks a unit in progress, so this packet continues it; otherwise the
    // packet must open a new one.
    if (m_unitSize != 0)
        appendToUnit(packet);
    else
        startUnit(packet);

    // A unit can complete with its first packet: a 300-byte unit arriving in one 300-byte packet
    // finishes at once.
    if (m_unitSize != 0 && m_assembled == m_unitSize)
        finishUnit();
    return 0;
}

void ZTVOBSubDecoder::startUnit(const AVPacket *packet)
{
    // The header needs four bytes, so a shorter packet starts nothing and is dropped.
    if (packet->size < 4)
        return;
    const int32_t unitSize = bigEndian16(packet->data);
    const int32_t controlOffset = bigEndian16(packet->data + 2);
    // This rejects control sequences outside the unit and packets longer than the unit they
    // announce. With size 300, offset 300 fails and offset 200 passes.
    if (unitSize == 0 || controlOffset == 0 || controlOffset >= unitSize || unitSize < packet->size)
        return;
    // The buffer always has UnitCapacity bytes, the most a header can announce, so appending up to
    // m_unitSize never outgrows it.
    auto unit = ZTRef<ZTDVDPacket>::adopt(new ZTDVDPacket(UnitCapacity));
    // A capacity of 0 is treated as no buffer, and the packet is dropped.
    if (unit->capacity() == 0)
        return;
    memcpy(unit->data(), packet->data, packet->size);
    m_unit = std::move(unit);
    m_unitSize = unitSize;
    m_controlOffset = controlOffset;
    m_assembled = packet->size;
    takePacketTime(packet);
}

void ZTVOBSubDecoder::appendToUnit(const AVPacket *packet)
{
    // A packet that would overrun the announced size discards the whole unit with itself. With 250
    // of 300 bytes assembled, a 60-byte packet drops both, and a later packet must start afresh.
    if (packet->size > m_unitSize - m_assembled) {
        dropUnit();
        return;
    }
    // An empty packet copies nothing, since its data may be null.
    if (packet->size > 0)
        memcpy(m_unit->data() + m_assembled, packet->data, packet->size);
    m_assembled += packet->size;
    takePacketTime(packet);
}

void ZTVOBSubDecoder::takePacketTime(const AVPacket *packet)
{
    // AV_NOPTS_VALUE is negative, so an unstamped packet keeps the earlier time: that of the last
    // stamped packet or of the previous unit's end.
    if (packet->pts >= 0)
        m_packetTime = packet->pts;
}

void ZTVOBSubDecoder::dropUnit()
{
    // Resetting m_unitSize to 0 is what tells decodePacket that no unit is in progress.
    m_unit.reset();
    m_unitSize = 0;
    m_assembled = 0;
    m_controlOffset = 0;
}

void ZTVOBSubDecoder::finishUnit()
{
    m_unit->setSize(m_unitSize);
    // decodeBitmap may return null, and the frame slot then stays empty; the unit is released
    // either way.
    m_completedFrame = ZTRef<ZTSubtitleFrame>::adopt(decodeBitmap());
    dropUnit();
    // A following unit without its own time stamp counts from here.
    if (m_endTime != AV_NOPTS_VALUE)
        m_packetTime = m_endTime;
}

int64_t ZTVOBSubDecoder::sequenceTime(int date) const
{
    // For example, date 2 with a 1/1000 time base means 2048 ticks of 1/90000 s, which rescale to
    // 23 units.
    const int64_t offset = av_rescale_q(date * TicksPerDate, DateClock, AVRational{m_timeBaseNum, m_timeBaseDen});
    // Packet times are never negative; saturate rather than overflow.
    if (m_packetTime > std::numeric_limits<int64_t>::max() - offset)
        return std::numeric_limits<int64_t>::max();
    return m_packetTime + offset;
}

bool ZTVOBSubDecoder::parseControlSequences()
{
    // Every field the sequences can set is reset first, so nothing carries over from the previous
    // unit.
    m_startTime = AV_NOPTS_VALUE;
    m_endTime = AV_NOPTS_VALUE;
    m_forced = 0;
    m_x = m_y = m_width = m_height = 0;
    m_topFieldOffset = m_bottomFieldOffset = 0;
    m_colours = ZTVOBSubBitmap::Colours();

    const uint8_t *unit = m_unit->data();
    const int size = m_unitSize;
    // Reads past the unit see zeros, as in the buffer's spare bytes.
    auto at = [unit, size](int position) -> int { return position < size ? unit[position] : 0; };

    // Each sequence header holds a 2-byte date and a 2-byte offset to the next sequence. Only the
    // date's bytes must lie in the unit; the rest read as zero.
    int sequence = m_controlOffset;
    if (sequence + 1 >= size)
        return false;
    for (;;) {
        const int64_t time = sequenceTime(at(sequence) << 8 | at(sequence + 1));
        const int next = at(sequence + 2) << 8 | at(sequence + 3);
        int position = sequence + 4;
        // Commands run until EndOfSequence, and running off the unit without one fails the whole
        // parse.
        for (;;) {
            if (position >= size)
                return false;
            const uint8_t command = unit[position++];
            if (command == EndOfSequence)
                break;
            switch (command) {
            case ForcedStart:
            case Start:
                // A later start command overrides an earlier one, and the last one decides
                // m_forced.
                m_startTime = time;
                m_forced = command == ForcedStart ? 1 : 0;
                break;
            case Stop:
                // Only the first stop or fade-out sets the end time.
                if (m_endTime == AV_NOPTS_VALUE)
                    m_endTime = time;
                break;
            case SetColours: {
                if (position + 2 > size)
                    return false;
                uint8_t indices[4];
                unpackNibbles(unit + position, indices);
                for (int i = 0; i < 4; ++i) {
                    // A nibble is 0 to 15, so it always indexes the 16-entry palette; the entry's
                    // bytes 2, 1 and 0 become Y, Cr and Cb.
                    const uint32_t entry = m_palette[indices[i]];
                    m_colours.y[i] = static_cast<uint8_t>(entry >> 16);
                    m_colours.cr[i] = static_cast<uint8_t>(entry >> 8);
                    m_colours.cb[i] = static_cast<uint8_t>(entry);
                }
                position += 2;
                break;
            }
            case SetTransparency:
                if (position + 2 > size)
                    return false;
                applyTransparency(unit + position, time);
                position += 2;
                break;
            case SetArea: {
                if (position + 6 > size)
                    return false;
                const uint8_t *p = unit + position;
                // Coordinates are 12 bits each. Bytes 00 02 CF give x1 0 and x2 719, so the width
                // is 720.
                const int x1 = p[0] << 4 | p[1] >> 4;
                const int x2 = (p[1] & 0x0f) << 8 | p[2];
                const int y1 = p[3] << 4 | p[4] >> 4;
                const int y2 = (p[4] & 0x0f) << 8 | p[5];
                m_x = x1;
                m_width = x2 - x1 + 1;
                m_y = y1;
                m_height = y2 - y1 + 1;
                position += 6;
                break;
            }
            case SetFieldOffsets:
                // These reads use at(), so bytes past the unit read as zero instead of failing.
                m_topFieldOffset = at(position) << 8 | at(position + 1);
                m_bottomFieldOffset = at(position + 2) << 8 | at(position + 3);
                position += 4;
                break;
            default:
                break;
            }
        }
        // The last sequence points back (at itself); anything else is the next one.
        if (next < position) {
            // Without any start command, the picture starts at the packet time.
            if (m_startTime == AV_NOPTS_VALUE)
                m_startTime = m_packetTime;
            return true;
        }
        // next is at least position, which lies past sequence, so each step moves forward and the
        // loop ends.
        if (next + 1 >= size)
            return false;
        sequence = next;
    }
}

void ZTVOBSubDecoder::applyTransparency(const uint8_t values[2], int64_t time)
{
    uint8_t alpha[4];
    unpackNibbles(values, alpha);
    int newSum = 0;
    int currentSum = 0;
    for (int i = 0; i < 4; ++i) {
        // Each 4-bit value moves into the high nibble, so 15 becomes 240 and 0 stays 0.
        alpha[i] = static_cast<uint8_t>(alpha[i] << 4);
        newSum += alpha[i];
        currentSum += m_colours.alpha[i];
    }
    // A higher total replaces the alphas. A lower one keeps them and may set the end time. Equal
    // totals change nothing.
    if (newSum > currentSum)
        memcpy(m_colours.alpha, alpha, sizeof alpha);
    else if (newSum < currentSum && m_endTime == AV_NOPTS_VALUE)
        m_endTime = time; // a fade-out ends the display
}

ZTSubtitleFrame *ZTVOBSubDecoder::decodeBitmap()
{
    if (!parseControlSequences()) {
        fputs("decode vob sub error: Could not parse info!\n", stdout);
        return nullptr;
    }
    const uint8_t *alpha = m_colours.alpha;
    if ((alpha[0] | alpha[1] | alpha[2] | alpha[3]) == 0)
        return nullptr; // nothing could be visible; skip the planes
    ZTVOBSubBitmap bitmap(m_width, m_height);
    if (!bitmap.isValid())
        return nullptr;
    bitmap.decode(m_unit->data(), m_unitSize, m_topFieldOffset, m_bottomFieldOffset, m_colours);
    int left = 0;
    int top = 0;
    // left and top report where the kept area lies inside the bitmap, so the frame's position adds
    // them to the area's corner.
    AVFrame *picture = bitmap.croppedPicture(m_startTime, &left, &top);
    if (!picture)
        return nullptr;
    auto *frame = new ZTSubtitleFrame(picture);
    frame->setEndTime(m_endTime);
    frame->setPosition(m_x + left, m_y + top);
    return frame;
}
