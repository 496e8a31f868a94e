#pragma once

#include "ZTObject.h"
#include "ZTRef.h"
#include "ZTVOBSubBitmap.h"

#include <cstdint>

struct AVPacket;
class ZTDVDPacket;
class ZTSubtitleFrame;

// Turns the packets of a DVD bitmap subtitle stream into RGBA pictures:
// reassembles one subtitle unit across packets, parses its control sequences,
// decodes the run-length coded interlaced bitmap, crops it to the visible
// area and converts it to RGBA. Runs on the thread that reads subtitles.
class ZTVOBSubDecoder : public ZTObject {
public:
    static constexpr int PaletteSize = 16;

    explicit ZTVOBSubDecoder(bool hasPalette);
    ~ZTVOBSubDecoder() override;

    // Entries 0x00YYCrCb.
    void setPalette(const uint32_t palette[PaletteSize]);
    // Time base of the subtitle stream (packet times and the pictures' start
    // and end times count in it); 1/90000 until set.
    void setTimeBase(int num, int den);

    // Always 0; afterwards completedFrame() is the frame this packet finished.
    int decodePacket(const AVPacket *packet);
    // The caller takes over the one reference; null when none was finished.
    ZTSubtitleFrame *completedFrame();

private:
    ZTVOBSubDecoder(const ZTVOBSubDecoder &) = delete;
    ZTVOBSubDecoder &operator=(const ZTVOBSubDecoder &) = delete;

    void startUnit(const AVPacket *packet);
    void appendToUnit(const AVPacket *packet);
    void takePacketTime(const AVPacket *packet);
    void finishUnit();
    void dropUnit();
    // Reads the control sequences of the assembled unit; false when they
    // cannot be read.
    bool parseControlSequences();
    // Applies one transparency command (four 4-bit values, colour 3 first).
    void applyTransparency(const uint8_t values[2], int64_t time);
    // Packet time plus a control sequence date (1,024 ticks of the 90 kHz
    // clock each), in the stream's time base.
    int64_t sequenceTime(int date) const;
    ZTSubtitleFrame *decodeBitmap();

    // Every field: the thread that reads subtitles only.
    //
    // Held until completedFrame() hands it over.
    ZTRef<ZTSubtitleFrame> m_completedFrame;
    ZTRef<ZTDVDPacket> m_unit;
    int32_t m_unitSize;
    int32_t m_assembled;
    int32_t m_controlOffset;
    int64_t m_packetTime;
    int64_t m_startTime;
    int64_t m_endTime;
    // Forced display is parsed but not passed on.
    int32_t m_forced;
    int32_t m_x;
    int32_t m_y;
    int32_t m_width;
    int32_t m_height;
    int32_t m_topFieldOffset;
    int32_t m_bottomFieldOffset;
    ZTVOBSubBitmap::Colours m_colours;
    uint32_t m_palette[PaletteSize];
    int m_timeBaseNum;
    int m_timeBaseDen;
};
