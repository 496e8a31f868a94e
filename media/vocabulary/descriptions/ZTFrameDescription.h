#pragma once

#include "ZTBitRateDescription.h"
#include "ZTObject.h"
#include "ZTRef.h"

#include <cstdint>
#include <vector>

class ZTStorage;

// Common part of a stream format: codec number, pixel or sample format, time
// base and bit rate. A value of 0 in the time base or bit rate means "take it
// from the option list at the selected index" (preset descriptions); measured
// descriptions (from a codec context or a frame) carry explicit values.
class ZTFrameDescription : public ZTObject {
public:
    ZTFrameDescription(int codec, int format);
    // Deep copy, including the selected index and the options.
    ZTFrameDescription(const ZTFrameDescription &other);
    ~ZTFrameDescription() override;

    int codec() const { return m_codecID; }
    void setCodec(int codec) { m_codecID = codec; }
    // AVPixelFormat for video, AVSampleFormat for audio.
    int format() const { return m_format; }
    void setFormat(int format) { m_format = format; }

    // Effective time base; video falls back to its frame-rate options.
    virtual int timeBaseNum() const { return m_timeBaseNum; }
    virtual int timeBaseDen() const { return m_timeBaseDen; }
    int rawTimeBaseNum() const { return m_timeBaseNum; }
    int rawTimeBaseDen() const { return m_timeBaseDen; }
    void setTimeBase(int num, int den);

    // Effective bit rate: the explicit value, else the selected option's.
    int64_t bitRate() const;
    int64_t rawBitRate() const { return m_bitRate; }
    void setBitRate(int64_t bitRate) { m_bitRate = bitRate; }
    int bitRateIndex() const { return m_bitRateIndex; }
    void setBitRateIndex(int index) { m_bitRateIndex = index; }

    int bitRateOptionCount() const { return static_cast<int>(m_bitRates.size()); }
    ZTBitRateDescription *bitRateOptionAt(int index) const { return m_bitRates[index].get(); }
    // Takes over the caller's reference.
    void appendBitRateOption(ZTBitRateDescription *option)
    {
        m_bitRates.push_back(ZTRef<ZTBitRateDescription>::adopt(option));
    }

protected:
    // The bit-rate options as stored children of the current entry.
    void readBitRateOptions(ZTStorage *storage);
    void writeBitRateOptions(ZTStorage *storage) const;
    // Copies the scalar fields (not the selected index) and appends copies of
    // other's bit-rate options; for assignment into a fresh description.
    void assignFrom(const ZTFrameDescription &other);

private:
    ZTFrameDescription &operator=(const ZTFrameDescription &) = delete;

    // Changed only by its holder while no other thread can see it: a
    // frame's description is then shared by reference and only read, a
    // preset's stays on the thread that loaded the catalogue.
    std::vector<ZTRef<ZTBitRateDescription>> m_bitRates;
    int m_codecID;
    int m_format;
    int m_timeBaseNum;
    int m_timeBaseDen;
    int64_t m_bitRate;
    int m_bitRateIndex;
};
