#pragma once

// The framework's own codec numbers (audio 1-20, video 101-117) and their
// FFmpeg identities, names and option lists.

// FFmpeg's headers need UINT64_C, which C++ defines in <cstdint>.
#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

class ZTCodecMeta;

// A new meta of the codec's class (the caller releases it); numbers outside
// the table give the AAC meta. Metas are not cached.
ZTCodecMeta *createCodecMeta(int codec);
// Short display name; "acc" for numbers outside the table.
const char *codecName(int codec);
// FFmpeg codec id of a codec number; AV_CODEC_ID_H264 for unlisted numbers.
AVCodecID avCodecIdForCodec(int codec);
// Codec number of an FFmpeg codec id; 101 (h264) for unlisted ids.
int codecForAVCodecId(AVCodecID id);
