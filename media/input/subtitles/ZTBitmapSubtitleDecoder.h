#pragma once

#include "ZTAVPointers.h"
#include "ZTObject.h"
#include "ZTRef.h"
#include "ZTSubtitleCue.h"

#include <cstdint>
#include <vector>

class ZTVOBSubDecoder;

// Turns the packets of one bitmap subtitle stream into cues: DVD subtitles
// through our own DVD decoder, every other picture codec (Blu-ray PGS, DVB,
// XSUB) through FFmpeg's decoder for it. Used by one thread at a time.
class ZTBitmapSubtitleDecoder : public ZTObject {
public:
    static constexpr int PaletteSize = 16;

    // parameters (with the palette and frame size of a DVD stream in its
    // index text, when the file has one) and timeBase of the stream.
    ZTBitmapSubtitleDecoder(const AVCodecParameters *parameters, AVRational timeBase);
    ~ZTBitmapSubtitleDecoder() override;

    // False when the codec is not a picture codec or cannot be opened.
    bool isOpen() const { return m_open; }
    // Decodes one packet and appends the cues it finished.
    void decode(const AVPacket *packet, std::vector<ZTSubtitleCue> *cues);
    // The size of the frame the pictures are placed on; 0 while unknown.
    int canvasWidth() const;
    int canvasHeight() const;

    // A grey palette for DVD streams that carry none (a program stream
    // without its index file): background black, text white, outline black,
    // anti-aliasing grey, as most DVD subtitles use the first four entries.
    static void fallbackPalette(uint32_t palette[PaletteSize]);

private:
    ZTBitmapSubtitleDecoder(const ZTBitmapSubtitleDecoder &) = delete;
    ZTBitmapSubtitleDecoder &operator=(const ZTBitmapSubtitleDecoder &) = delete;

    void decodeDvd(const AVPacket *packet, std::vector<ZTSubtitleCue> *cues);
    void decodeWithFFmpeg(const AVPacket *packet, std::vector<ZTSubtitleCue> *cues);
    void openDvd(const AVCodecParameters *parameters);
    void openFFmpeg(const AVCodecParameters *parameters);

    // Used on one thread at a time: the one that reads the stream's packets.
    bool m_open;
    AVRational m_timeBase;
    int m_streamWidth;
    int m_streamHeight;
    // One of the two decoders.
    ZTRef<ZTVOBSubDecoder> m_dvd;
    ZTAVCodecContextPtr m_context;
};
