/*
 * Reduces a decoded frame's colour tags and a texture layout to a 3×3 matrix plus offset, a
 * transfer, a peak brightness and chroma offsets for a shader. of() takes spans from the layout's
 * depth and the frame's range, builds YCbCr-to-RGB rows from the luma weights of the effective
 * matrix, and folds black level and chroma midpoint into the offset; planar RGB only reorders
 * planes.
 */
#include "ZTPictureColour.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

namespace {
// Luma weights of a YCbCr matrix.
struct LumaWeights {
    double red;
    double blue;
};

LumaWeights weightsOf(int matrix)
{
    switch (matrix) {
    case AVCOL_SPC_BT709:
        return {0.2126, 0.0722};
    case AVCOL_SPC_FCC:
        return {0.30, 0.11};
    case AVCOL_SPC_SMPTE240M:
        return {0.212, 0.087};
    // Constant-luminance BT.2020 shares the non-constant weights, so it goes through the same
    // linear matrix.
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return {0.2627, 0.0593};
    default: // BT.601 (BT470BG, SMPTE170M) and what has no weights of its own
        return {0.299, 0.114};
    }
}

bool isJpegFormat(int format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return false;
    }
}

// Mastering or content light level metadata, else what HDR masters are
// usually graded to.
float peakOf(const AVFrame *picture)
{
    // MaxCLL is checked before the mastering display's maximum; a zero or missing value falls
    // through to the next source, and finally to 1000.
    if (const AVFrameSideData *data = av_frame_get_side_data(picture, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
        const auto *level = reinterpret_cast<const AVContentLightMetadata *>(data->data);
        if (level->MaxCLL > 0)
            return static_cast<float>(level->MaxCLL);
    }
    if (const AVFrameSideData *data = av_frame_get_side_data(picture, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
        const auto *mastering = reinterpret_cast<const AVMasteringDisplayMetadata *>(data->data);
        if (mastering->has_luminance && mastering->max_luminance.den > 0 && mastering->max_luminance.num > 0)
            return static_cast<float>(av_q2d(mastering->max_luminance));
    }
    return 1000.0f;
}
}

ZTPictureColour::ZTPictureColour()
    : m_matrix{1, 0, 0, 0, 1, 0, 0, 0, 1},
      m_offset{0, 0, 0},
      m_transfer(Transfer::Standard),
      m_chromaOffsetX(0.0f),
      m_chromaOffsetY(0.0f),
      m_peakNits(1000.0f)
{
}

int ZTPictureColour::effectiveMatrix(const AVFrame *picture)
{
    const int matrix = picture->colorspace;
    // Reserved counts as unspecified; then size decides: 1280×720 or 1024×768 pick BT.709, and
    // 720×576 picks BT.470BG.
    if (matrix != AVCOL_SPC_UNSPECIFIED && matrix != AVCOL_SPC_RESERVED)
        return matrix;
    // What HD and SD sources are made with when they do not say.
    return picture->width >= 1280 || picture->height > 576 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
}

bool ZTPictureColour::isFullRange(const AVFrame *picture)
{
    // A yuvj format counts as full range whatever color_range says.
    return picture->color_range == AVCOL_RANGE_JPEG || isJpegFormat(picture->format);
}

ZTPictureColour ZTPictureColour::of(const AVFrame *picture, const ZTPictureLayout &layout)
{
    ZTPictureColour colour;
    // A texture sample s stands for the code value s * codeScale.
    const double codeScale = static_cast<double>((layout.bytesPerSample() == 2 ? 65535 : 255) >> layout.shift());
    // Largest code at the layout's depth: 255 for 8 bits, 1023 for 10.
    const double steps = static_cast<double>((1 << layout.bits()) - 1);
    const bool full = isFullRange(picture);

    if (layout.kind() == ZTPictureLayout::Kind::PlanarRgb) {
        // Planes G, B, R; full range by nature.
        const double k = codeScale / steps;
        // Row R takes sample 2, row G sample 0 and row B sample 1, each scaled by k; returning
        // here leaves offset, transfer, siting and peak at the constructor's values.
        const float rows[9] = {0, 0, static_cast<float>(k), static_cast<float>(k), 0, 0, 0, static_cast<float>(k), 0};
        for (int i = 0; i < 9; ++i)
            colour.m_matrix[i] = rows[i];
        return colour;
    }

    // Normalised luma y' = (code - black) / lumaSpan and chroma
    // c' = (code - mid) / chromaSpan, limited range on the 8-bit grid scaled
    // to the depth.
    const double unit = static_cast<double>(1 << (layout.bits() - 8));
    // For 10 bits unit is 4, so limited black is 64 and the spans are 876 (luma) and 896 (chroma);
    // 8 bits gives 16, 219 and 224.
    const double black = full ? 0.0 : 16.0 * unit;
    const double lumaSpan = full ? steps : 219.0 * unit;
    const double chromaSpan = full ? steps : 224.0 * unit;
    const double mid = static_cast<double>(1 << (layout.bits() - 1));

    const LumaWeights w = weightsOf(effectiveMatrix(picture));
    const double kg = 1.0 - w.red - w.blue;
    // Inverting Y = kr R + kg G + kb B; BT.709 gives rFromCr 1.5748, bFromCb 1.8556, gFromCb
    // −0.1873 and gFromCr −0.4681.
    const double rFromCr = 2.0 * (1.0 - w.red);
    const double bFromCb = 2.0 * (1.0 - w.blue);
    const double gFromCb = -2.0 * w.blue * (1.0 - w.blue) / kg;
    const double gFromCr = -2.0 * w.red * (1.0 - w.red) / kg;
    // These undo the texture scaling and the span at once: 8-bit limited gives ky = 255/219 ≈
    // 1.164 and kc = 255/224 ≈ 1.138.
    const double ky = codeScale / lumaSpan;
    const double kc = codeScale / chromaSpan;
    const double rows[3][3] = {{ky, 0.0, rFromCr * kc}, {ky, gFromCb * kc, gFromCr * kc}, {ky, bFromCb * kc, 0.0}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            colour.m_matrix[3 * r + c] = static_cast<float>(rows[r][c]);
        // rows[r] applied to (black, mid, mid) in code values, negated.
        const double offset = -(rows[r][0] * black + rows[r][1] * mid + rows[r][2] * mid) / codeScale;
        // In sample units the luma term becomes (code − black)/lumaSpan and each chroma term (code
        // − mid)/chromaSpan, so 8-bit limited luma 16 maps to 0 and 235 to 1.
        colour.m_offset[r] = static_cast<float>(offset);
    }

    colour.m_transfer = transferOf(picture);
    if (colour.m_transfer == Transfer::Pq || colour.m_transfer == Transfer::Hlg)
        colour.m_peakNits = peakOf(picture);
    chromaSitingOf(picture, layout.chromaShiftX(), layout.chromaShiftY(), &colour.m_chromaOffsetX,
                   &colour.m_chromaOffsetY);
    return colour;
}

float ZTPictureColour::peakNitsOf(const AVFrame *picture)
{
    return peakOf(picture);
}

ZTPictureColour::Transfer ZTPictureColour::transferOf(const AVFrame *picture)
{
    switch (picture->color_trc) {
    case AVCOL_TRC_SMPTE2084:
        return Transfer::Pq;
    case AVCOL_TRC_ARIB_STD_B67:
        return Transfer::Hlg;
    default:
        // PQ and HLG come from the transfer tag alone; any other transfer becomes Bt2020 only with
        // BT.2020 primaries.
        return picture->color_primaries == AVCOL_PRI_BT2020 ? Transfer::Bt2020 : Transfer::Standard;
    }
}

void ZTPictureColour::chromaSitingOf(const AVFrame *picture, int shiftX, int shiftY, float *offsetX, float *offsetY)
{
    // Unspecified is what MPEG-2, H.264 and HEVC default to (left), except
    // for JPEG-style pictures, whose chroma is centred.
    int siting = picture->chroma_location;
    if (siting == AVCHROMA_LOC_UNSPECIFIED)
        siting = isJpegFormat(picture->format) ? AVCHROMA_LOC_CENTER : AVCHROMA_LOC_LEFT;
    // Luma samples one chroma sample covers, minus one: shift 1 gives 1, so centred is 0.5; shift
    // 0 gives 0, so every siting yields 0 on that axis.
    const float spanX = static_cast<float>((1 << shiftX) - 1);
    const float spanY = static_cast<float>((1 << shiftY) - 1);
    *offsetX = 0.0f;
    *offsetY = 0.0f;
    switch (siting) {
    case AVCHROMA_LOC_CENTER:
        *offsetX = spanX / 2.0f;
        *offsetY = spanY / 2.0f;
        break;
    case AVCHROMA_LOC_TOPLEFT:
        break;
    case AVCHROMA_LOC_TOP:
        *offsetX = spanX / 2.0f;
        break;
    case AVCHROMA_LOC_BOTTOMLEFT:
        *offsetY = spanY;
        break;
    case AVCHROMA_LOC_BOTTOM:
        *offsetX = spanX / 2.0f;
        *offsetY = spanY;
        break;
    // Left, and any value not listed, is co-sited across and centred down: shifts of 1 and 1 give
    // (0, 0.5).
    default: // left
        *offsetY = spanY / 2.0f;
        break;
    }
}
