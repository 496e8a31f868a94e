/*
 * Maps the framework's codec numbers to a fixed table of rows, each with a display name, an FFmpeg
 * codec id and a factory for the codec's option meta. Lookups by number scan the table in order
 * and take the first matching row, or UnknownCodec when none matches. The reverse lookup by FFmpeg
 * id scans the same table, skips numbers above LastCodecNumber, and answers 101 when nothing
 * matches. Nothing is cached or shared between calls, so the functions may be called in any order.
 */
#include "ZTCodecCatalog.h"

#include "ZTCodeAC3Meta.h"
#include "ZTCodeALACMeta.h"
#include "ZTCodeOpusMeta.h"
#include "ZTCodePCMDVDMeta.h"
#include "ZTCodeS16LEMeta.h"
#include "ZTCodecAACMeta.h"
#include "ZTCodecADPCMMSMeta.h"
#include "ZTCodecAMRNBMeta.h"
#include "ZTCodecAMRWBMeta.h"
#include "ZTCodecDVVideoMeta.h"
#include "ZTCodecFLVMeta.h"
#include "ZTCodecH263Meta.h"
#include "ZTCodecH264Meta.h"
#include "ZTCodecH265Meta.h"
#include "ZTCodecIMQQTMeta.h"
#include "ZTCodecIMQWAVMeta.h"
#include "ZTCodecMJPEGMeta.h"
#include "ZTCodecMP2Meta.h"
#include "ZTCodecMP3Meta.h"
#include "ZTCodecMPEG1VideoMeta.h"
#include "ZTCodecMPEG2VideoMeta.h"
#include "ZTCodecMPEG4Meta.h"
#include "ZTCodecMSMPEG4V2Meta.h"
#include "ZTCodecMSMPEG4V3Meta.h"
#include "ZTCodecS16BEMeta.h"
#include "ZTCodecVP8Meta.h"
#include "ZTCodecVP9Meta.h"
#include "ZTCodecVorbisMeta.h"
#include "ZTCodecWMA1Meta.h"
#include "ZTCodecWMA2Meta.h"
#include "ZTCodecWMV1Meta.h"
#include "ZTCodecWMV2Meta.h"
#include "ZTCodecXVIDMeta.h"

namespace {
// A row's constructor for its meta class, so that one table holds metas of different classes
// behind ZTCodecMeta.
typedef ZTCodecMeta *(*MetaFactory)(int codec);

template <typename Meta>
ZTCodecMeta *createMeta(int codec)
{
    // Allocates a fresh meta on every call; the caller owns it.
    return new Meta(codec);
}

// One codec: its framework number, short name, FFmpeg id and meta factory. Each number appears
// once in the table, so a lookup by number finds at most one row.
struct CodecRow {
    int codec;
    const char *name;
    AVCodecID avCodecId;
    MetaFactory createMeta;
};

// Numbers above this are not codecs of their own (subtitle placeholders), so
// the reverse map never answers them.
const int LastCodecNumber = 117;

// The order matters to the reverse lookup: among rows that share an FFmpeg id, the one listed
// first answers it.
const CodecRow Codecs[] = {
    {1, "aac", AV_CODEC_ID_AAC, createMeta<ZTCodecAACMeta>},
    {2, "mp3", AV_CODEC_ID_MP3, createMeta<ZTCodecMP3Meta>},
    {3, "mp2", AV_CODEC_ID_MP2, createMeta<ZTCodecMP2Meta>},
    {4, "ac3", AV_CODEC_ID_AC3, createMeta<ZTCodeAC3Meta>},
    {5, "s16le", AV_CODEC_ID_PCM_S16LE, createMeta<ZTCodeS16LEMeta>},
    {6, "s16be", AV_CODEC_ID_PCM_S16BE, createMeta<ZTCodecS16BEMeta>},
    {7, "wmav1", AV_CODEC_ID_WMAV1, createMeta<ZTCodecWMA1Meta>},
    {8, "wmav2", AV_CODEC_ID_WMAV2, createMeta<ZTCodecWMA2Meta>},
    {9, "adpcm-ima-wav", AV_CODEC_ID_ADPCM_IMA_WAV, createMeta<ZTCodecIMQWAVMeta>},
    {10, "adpcm-ima-qt", AV_CODEC_ID_ADPCM_IMA_QT, createMeta<ZTCodecIMQQTMeta>},
    {11, "adpcm-ms", AV_CODEC_ID_ADPCM_MS, createMeta<ZTCodecADPCMMSMeta>},
    {12, "amr-nb", AV_CODEC_ID_AMR_NB, createMeta<ZTCodecAMRNBMeta>},
    {13, "amr-wb", AV_CODEC_ID_AMR_WB, createMeta<ZTCodecAMRWBMeta>},
    {14, "amr-wb-plus", AV_CODEC_ID_AMR_WB, createMeta<ZTCodecAMRWBMeta>},
    {15, "vorbis", AV_CODEC_ID_VORBIS, createMeta<ZTCodecVorbisMeta>},
    {16, "alac", AV_CODEC_ID_ALAC, createMeta<ZTCodeALACMeta>},
    {17, "pcm-dvd", AV_CODEC_ID_PCM_DVD, createMeta<ZTCodePCMDVDMeta>},
    {18, "opus", AV_CODEC_ID_OPUS, createMeta<ZTCodeOpusMeta>},
    {19, "pcm", AV_CODEC_ID_PCM_S24LE, createMeta<ZTCodecAACMeta>},
    {20, "flac", AV_CODEC_ID_FLAC, createMeta<ZTCodecAACMeta>},
    {101, "h264", AV_CODEC_ID_H264, createMeta<ZTCodecH264Meta>},
    {102, "h265", AV_CODEC_ID_HEVC, createMeta<ZTCodecH265Meta>},
    {103, "vp8", AV_CODEC_ID_VP8, createMeta<ZTCodecVP8Meta>},
    // No FFmpeg codec of its own; it answers H.264 so callers always get a usable id.
    {104, "nb", AV_CODEC_ID_H264, createMeta<ZTCodecAMRNBMeta>},
    {105, "mpeg4", AV_CODEC_ID_MPEG4, createMeta<ZTCodecMPEG4Meta>},
    // Xvid is found by encoder name ("libxvid") when converting; the id is only a fallback.
    {106, "xvid", AV_CODEC_ID_H264, createMeta<ZTCodecXVIDMeta>},
    {107, "msmpeg4v2", AV_CODEC_ID_MSMPEG4V2, createMeta<ZTCodecMSMPEG4V2Meta>},
    {108, "msmpeg4v3", AV_CODEC_ID_MSMPEG4V3, createMeta<ZTCodecMSMPEG4V3Meta>},
    {109, "wmv1", AV_CODEC_ID_WMV1, createMeta<ZTCodecWMV1Meta>},
    {110, "wmv2", AV_CODEC_ID_WMV2, createMeta<ZTCodecWMV2Meta>},
    {111, "h263", AV_CODEC_ID_H263, createMeta<ZTCodecH263Meta>},
    {112, "flv", AV_CODEC_ID_FLV1, createMeta<ZTCodecFLVMeta>},
    {113, "mpeg2video", AV_CODEC_ID_MPEG2VIDEO, createMeta<ZTCodecMPEG2VideoMeta>},
    {114, "mpeg1video", AV_CODEC_ID_MPEG1VIDEO, createMeta<ZTCodecMPEG1VideoMeta>},
    {115, "vp9", AV_CODEC_ID_VP9, createMeta<ZTCodecVP9Meta>},
    {116, "dvvideo", AV_CODEC_ID_DVVIDEO, createMeta<ZTCodecDVVideoMeta>},
    {117, "mjpeg", AV_CODEC_ID_MJPEG, createMeta<ZTCodecMJPEGMeta>},
    {118, "acc", AV_CODEC_ID_SRT, createMeta<ZTCodecAACMeta>},
    {119, "acc", AV_CODEC_ID_ASS, createMeta<ZTCodecAACMeta>},
};

// What every number outside the table gets.
const CodecRow UnknownCodec = {0, "acc", AV_CODEC_ID_H264, createMeta<ZTCodecAACMeta>};
// What codecForAVCodecId answers for an id that no row at or below LastCodecNumber has: 101, h264.
const int DefaultCodec = 101;

// Linear search over the table's 39 rows; a number not in it, such as 0 or 50, gets UnknownCodec.
const CodecRow &rowForCodec(int codec)
{
    for (const CodecRow &row : Codecs) {
        if (row.codec == codec)
            return row;
    }
    return UnknownCodec;
}
}

ZTCodecMeta *createCodecMeta(int codec)
{
    // The meta is constructed with the number asked for, so createCodecMeta(500) builds an AAC
    // meta with 500, not with UnknownCodec's 0.
    return rowForCodec(codec).createMeta(codec);
}

const char *codecName(int codec)
{
    // For example, codecName(14) is "amr-wb-plus" even though its FFmpeg id is the same as codec
    // 13's.
    return rowForCodec(codec).name;
}

AVCodecID avCodecIdForCodec(int codec)
{
    // Several numbers give the same id: 101, 104, 106 and any unlisted number all give
    // AV_CODEC_ID_H264.
    return rowForCodec(codec).avCodecId;
}

int codecForAVCodecId(AVCodecID id)
{
    // Where numbers share an id (13 and 14 both AMR-WB, 101/104/106 H.264) the
    // first number in the table is the codec of that id.
    for (const CodecRow &row : Codecs) {
        // For example, AV_CODEC_ID_FLAC matches row 20 and returns 20; AV_CODEC_ID_H264 stops at
        // row 101.
        if (row.codec <= LastCodecNumber && row.avCodecId == id)
            return row.codec;
    }
    // Reached both for ids with no row and for ids found only above LastCodecNumber:
    // AV_CODEC_ID_SRT matches only row 118, which is skipped, so it gives 101.
    return DefaultCodec;
}
