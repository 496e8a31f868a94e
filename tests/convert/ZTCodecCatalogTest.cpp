/*
 * Checks the codec catalogue's mapping from codec numbers to names, FFmpeg codec ids, meta classes
 * and option lists, and the reverse map from ids back to numbers. CodecCases drives both the
 * forward test and the list-shape test. Each row names the codec whose lists the created meta must
 * equal, so codecs that share a family are compared against the family's owner. Numbers outside
 * both ranges must fall back to the AAC entry, and ids that are not listed must map back to 101. A
 * last test checks, by manual retain counts, that each createCodecMeta call yields a new object
 * with its own option objects.
 */
#include "CodecOptions.h"

#include "ZTCodeAC3Meta.h"
#include "ZTCodeALACMeta.h"
#include "ZTCodeOpusMeta.h"
#include "ZTCodePCMDVDMeta.h"
#include "ZTCodeS16LEMeta.h"
#include "ZTCodecAACMeta.h"
#include "ZTCodecADPCMMSMeta.h"
#include "ZTCodecAMRNBMeta.h"
#include "ZTCodecAMRWBMeta.h"
#include "ZTCodecCatalog.h"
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
#include "ZTRef.h"

#include <climits>
#include <typeinfo>

#include <gtest/gtest.h>

namespace {
// One expected row of the forward map: the number passed in, the name and id expected back, and
// the dynamic type the created meta must have.
struct CodecCase {
    int codec;
    const char *name;
    AVCodecID avCodecId;
    const std::type_info &metaClass;
    int listsOf; // the codec whose lists the meta offers
};

// Using INT_MIN as a codec number tests the far end of the fallback range.
const int Unlisted = INT_MIN;

// Rows 19, 20, 118 and 119 keep their own names and ids but expect an AAC meta with AAC lists. Row
// 14 shares the AMR-WB id and meta with 13, and rows 104 and 106 expect the H.264 id.
const CodecCase CodecCases[] = {
    {1, "aac", AV_CODEC_ID_AAC, typeid(ZTCodecAACMeta), 1},
    {2, "mp3", AV_CODEC_ID_MP3, typeid(ZTCodecMP3Meta), 2},
    {3, "mp2", AV_CODEC_ID_MP2, typeid(ZTCodecMP2Meta), 3},
    {4, "ac3", AV_CODEC_ID_AC3, typeid(ZTCodeAC3Meta), 4},
    {5, "s16le", AV_CODEC_ID_PCM_S16LE, typeid(ZTCodeS16LEMeta), 5},
    {6, "s16be", AV_CODEC_ID_PCM_S16BE, typeid(ZTCodecS16BEMeta), 5},
    {7, "wmav1", AV_CODEC_ID_WMAV1, typeid(ZTCodecWMA1Meta), 5},
    {8, "wmav2", AV_CODEC_ID_WMAV2, typeid(ZTCodecWMA2Meta), 5},
    {9, "adpcm-ima-wav", AV_CODEC_ID_ADPCM_IMA_WAV, typeid(ZTCodecIMQWAVMeta), 5},
    {10, "adpcm-ima-qt", AV_CODEC_ID_ADPCM_IMA_QT, typeid(ZTCodecIMQQTMeta), 5},
    {11, "adpcm-ms", AV_CODEC_ID_ADPCM_MS, typeid(ZTCodecADPCMMSMeta), 5},
    {12, "amr-nb", AV_CODEC_ID_AMR_NB, typeid(ZTCodecAMRNBMeta), 12},
    {13, "amr-wb", AV_CODEC_ID_AMR_WB, typeid(ZTCodecAMRWBMeta), 13},
    {14, "amr-wb-plus", AV_CODEC_ID_AMR_WB, typeid(ZTCodecAMRWBMeta), 13},
    {15, "vorbis", AV_CODEC_ID_VORBIS, typeid(ZTCodecVorbisMeta), 5},
    {16, "alac", AV_CODEC_ID_ALAC, typeid(ZTCodeALACMeta), 5},
    {17, "pcm-dvd", AV_CODEC_ID_PCM_DVD, typeid(ZTCodePCMDVDMeta), 17},
    {18, "opus", AV_CODEC_ID_OPUS, typeid(ZTCodeOpusMeta), 18},
    {19, "pcm", AV_CODEC_ID_PCM_S24LE, typeid(ZTCodecAACMeta), 1},
    {20, "flac", AV_CODEC_ID_FLAC, typeid(ZTCodecAACMeta), 1},
    {101, "h264", AV_CODEC_ID_H264, typeid(ZTCodecH264Meta), 101},
    {102, "h265", AV_CODEC_ID_HEVC, typeid(ZTCodecH265Meta), 101},
    {103, "vp8", AV_CODEC_ID_VP8, typeid(ZTCodecVP8Meta), 103},
    {104, "nb", AV_CODEC_ID_H264, typeid(ZTCodecAMRNBMeta), 12},
    {105, "mpeg4", AV_CODEC_ID_MPEG4, typeid(ZTCodecMPEG4Meta), 105},
    {106, "xvid", AV_CODEC_ID_H264, typeid(ZTCodecXVIDMeta), 105},
    {107, "msmpeg4v2", AV_CODEC_ID_MSMPEG4V2, typeid(ZTCodecMSMPEG4V2Meta), 105},
    {108, "msmpeg4v3", AV_CODEC_ID_MSMPEG4V3, typeid(ZTCodecMSMPEG4V3Meta), 105},
    {109, "wmv1", AV_CODEC_ID_WMV1, typeid(ZTCodecWMV1Meta), 105},
    {110, "wmv2", AV_CODEC_ID_WMV2, typeid(ZTCodecWMV2Meta), 105},
    {111, "h263", AV_CODEC_ID_H263, typeid(ZTCodecH263Meta), 105},
    {112, "flv", AV_CODEC_ID_FLV1, typeid(ZTCodecFLVMeta), 105},
    {113, "mpeg2video", AV_CODEC_ID_MPEG2VIDEO, typeid(ZTCodecMPEG2VideoMeta), 113},
    {114, "mpeg1video", AV_CODEC_ID_MPEG1VIDEO, typeid(ZTCodecMPEG1VideoMeta), 113},
    {115, "vp9", AV_CODEC_ID_VP9, typeid(ZTCodecVP9Meta), 103},
    {116, "dvvideo", AV_CODEC_ID_DVVIDEO, typeid(ZTCodecDVVideoMeta), 116},
    {117, "mjpeg", AV_CODEC_ID_MJPEG, typeid(ZTCodecMJPEGMeta), 117},
    {118, "acc", AV_CODEC_ID_SRT, typeid(ZTCodecAACMeta), 1},
    {119, "acc", AV_CODEC_ID_ASS, typeid(ZTCodecAACMeta), 1},
    // Numbers outside the table, including the gaps between the two ranges.
    {0, "acc", AV_CODEC_ID_H264, typeid(ZTCodecAACMeta), 1},
    {-1, "acc", AV_CODEC_ID_H264, typeid(ZTCodecAACMeta), 1},
    {21, "acc", AV_CODEC_ID_H264, typeid(ZTCodecAACMeta), 1},
    {100, "acc", AV_CODEC_ID_H264, typeid(ZTCodecAACMeta), 1},
    {120, "acc", AV_CODEC_ID_H264, typeid(ZTCodecAACMeta), 1},
    {Unlisted, "acc", AV_CODEC_ID_H264, typeid(ZTCodecAACMeta), 1},
};

// Audio families are numbered up to 20 and video families from 101, so a listsOf of 20 or less
// means the meta should offer sample rates and channels. The fallback rows' owner, 1, counts as
// audio.
bool isAudioCodecList(int listsOf)
{
    return listsOf <= 20;
}

// adopt takes over the creation reference, so each meta is released when its ref goes out of
// scope.
ZTRef<ZTCodecMeta> metaFor(int codec)
{
    return ZTRef<ZTCodecMeta>::adopt(createCodecMeta(codec));
}
}

TEST(ZTCodecCatalog, ForwardMapsGiveNameIdMetaClassAndLists)
{
    for (const CodecCase &c : CodecCases) {
        // SCOPED_TRACE tags every failure with the codec number, because several rows share the
        // name acc.
        SCOPED_TRACE(testing::Message() << "codec " << c.codec);
        EXPECT_STREQ(codecName(c.codec), c.name);
        EXPECT_EQ(avCodecIdForCodec(c.codec), c.avCodecId);

        auto meta = metaFor(c.codec);
        ASSERT_TRUE(meta);
        // typeid on the dereferenced pointer gives the dynamic class, which shows which meta
        // subclass the factory built.
        EXPECT_TRUE(typeid(*meta.get()) == c.metaClass)
            << "made " << typeid(*meta.get()).name() << ", expected " << c.metaClass.name();
        EXPECT_EQ(meta->codec(), c.codec);

        // A fresh meta of the owning codec is compared kind by kind, so row 6 passes only if it
        // offers exactly codec 5's lists.
        auto owner = metaFor(c.listsOf);
        for (ListKind kind : allListKinds())
            EXPECT_EQ(listOf(meta.get(), kind), listOf(owner.get(), kind)) << listKindName(kind);
    }
}

TEST(ZTCodecCatalog, ReverseMapGivesTheCodecNumberOfEveryListedIdAndH264Otherwise)
{
    // Where two numbers share an id, the expected number is set here: AMR_WB maps to 13, not 14,
    // and H264 maps to 101, not 104 or 106.
    const struct {
        AVCodecID id;
        int codec;
    } cases[] = {
        {AV_CODEC_ID_MPEG1VIDEO, 114},
        {AV_CODEC_ID_MPEG2VIDEO, 113},
        {AV_CODEC_ID_H263, 111},
        {AV_CODEC_ID_MJPEG, 117},
        {AV_CODEC_ID_MPEG4, 105},
        {AV_CODEC_ID_MSMPEG4V2, 107},
        {AV_CODEC_ID_MSMPEG4V3, 108},
        {AV_CODEC_ID_WMV1, 109},
        {AV_CODEC_ID_WMV2, 110},
        {AV_CODEC_ID_FLV1, 112},
        {AV_CODEC_ID_DVVIDEO, 116},
        {AV_CODEC_ID_VP8, 103},
        {AV_CODEC_ID_VP9, 115},
        {AV_CODEC_ID_HEVC, 102},
        {AV_CODEC_ID_PCM_S16LE, 5},
        {AV_CODEC_ID_PCM_S16BE, 6},
        {AV_CODEC_ID_PCM_S24LE, 19},
        {AV_CODEC_ID_PCM_DVD, 17},
        {AV_CODEC_ID_ADPCM_IMA_QT, 10},
        {AV_CODEC_ID_ADPCM_IMA_WAV, 9},
        {AV_CODEC_ID_ADPCM_MS, 11},
        {AV_CODEC_ID_AMR_NB, 12},
        {AV_CODEC_ID_AMR_WB, 13},
        {AV_CODEC_ID_MP2, 3},
        {AV_CODEC_ID_MP3, 2},
        {AV_CODEC_ID_AAC, 1},
        {AV_CODEC_ID_AC3, 4},
        {AV_CODEC_ID_VORBIS, 15},
        {AV_CODEC_ID_WMAV1, 7},
        {AV_CODEC_ID_WMAV2, 8},
        {AV_CODEC_ID_FLAC, 20},
        {AV_CODEC_ID_ALAC, 16},
        {AV_CODEC_ID_OPUS, 18},
        // Unlisted ids, among them the subtitle ids that numbers 118 and 119 map to.
        {AV_CODEC_ID_H264, 101},
        {AV_CODEC_ID_NONE, 101},
        {AV_CODEC_ID_SRT, 101},
        {AV_CODEC_ID_ASS, 101},
        {AV_CODEC_ID_PNG, 101},
        {AV_CODEC_ID_PCM_S24BE, 101},
        {AV_CODEC_ID_AV1, 101},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codecForAVCodecId(c.id), c.codec) << avcodec_get_name(c.id);
}

TEST(ZTCodecCatalog, EveryMetaFillsTheListsOfItsKindStartingWithAutoAndLeavesTheOthersEmpty)
{
    // Auto comes first: one zero for single-value kinds and two zeros for the pair kinds.
    const Option autoOne{"Auto", {0}};
    const Option autoTwo{"Auto", {0, 0}};
    for (const CodecCase &c : CodecCases) {
        SCOPED_TRACE(testing::Message() << "codec " << c.codec);
        auto meta = metaFor(c.codec);
        const bool audio = isAudioCodecList(c.listsOf);
        for (ListKind kind : allListKinds()) {
            const bool audioKind = kind == ListKind::SampleRates || kind == ListKind::Channels;
            const bool videoKind = kind == ListKind::Resolutions || kind == ListKind::FrameRates;
            std::vector<Option> list = listOf(meta.get(), kind);
            // A meta must offer no list of the other medium: audio metas have no resolutions or
            // frame rates, and video metas have no sample rates or channels. Bit rates belong to
            // neither set, so they are checked for both.
            if ((audio && videoKind) || (!audio && audioKind)) {
                EXPECT_TRUE(list.empty()) << listKindName(kind);
                continue;
            }
            // At least Auto plus one real option.
            ASSERT_GE(list.size(), 2u) << listKindName(kind);
            const bool twoNumbers = kind == ListKind::Resolutions || kind == ListKind::FrameRates;
            EXPECT_EQ(list.front(), twoNumbers ? autoTwo : autoOne) << listKindName(kind);
        }
    }
}

TEST(ZTCodecCatalog, MetasAreFreshObjectsThatOwnTheirOptions)
{
    // createCodecMeta is called directly instead of metaFor, so retain counts are read before any
    // ref touches them.
    ZTCodecMeta *first = createCodecMeta(101);
    ZTCodecMeta *second = createCodecMeta(101);
    ASSERT_NE(first, second);
    EXPECT_EQ(first->retainCount(), 1);
    EXPECT_EQ(second->retainCount(), 1);
    // Different option pointers at index 1 show that each meta builds its own options instead of
    // sharing one instance.
    EXPECT_NE(first->resolutionAt(1), second->resolutionAt(1));
    EXPECT_EQ(first->resolutionAt(1)->retainCount(), 1);

    // Releasing one meta frees only its own options.
    first->release();
    // Reading second's option after first is released checks that it was not freed along with
    // first's.
    EXPECT_STREQ(second->resolutionAt(1)->description(), "320x240");
    EXPECT_EQ(second->resolutionAt(1)->valueAt(0), 320);
    second->release();
}
