/*
 * Maps 16-bit R'G'B' in BT.2020 primaries to 8-bit BT.709 display pixels on the CPU. buildTables
 * keeps three lookup tables between calls. Two are built once: the display encode and HLG's system
 * gamma, both indexed by the square root of linear light. The third is a 65536-entry decode for
 * the current transfer, refilled only when the transfer changes. map sends each pixel through
 * decode, HLG gain, the primaries matrix, the HDR knee and encode.
 */
#include "ZTPictureToneMapper.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// 4096 entries; every index is built as sqrt(min(x, 1)) * 4095 + 0.5, so it stays within 0 to
// 4095.
const int EncodeSteps = 4095;
// Nits of reference white: linear light 1.
const double ReferenceWhite = ZTPictureColour::ReferenceWhiteNits;

double pqToLinear(double e)
{
    // The PQ curve to absolute nits, then scaled to reference whites. e = 1 gives p = 1 and (1 -
    // 0.8359375) / 0.1640625 = 1, so 10000 nits, about 49.3 reference whites at 203; e = 0 gives
    // 0.
    const double p = std::pow(e, 1.0 / 78.84375);
    return std::pow(std::max(p - 0.8359375, 0.0) / (18.8515625 - 18.6875 * p), 1.0 / 0.1593017578125)
           * (10000.0 / ReferenceWhite);
}

// Scene light of one HLG signal value (the system gamma follows per pixel).
double hlgToScene(double e)
{
    // The square-law part meets the log part at e = 0.5, where both give 1/12. e = 1 gives (about
    // 11.715 + 0.285) / 12, which is about 1.0 of scene light.
    return e < 0.5 ? e * e / 3.0 : (std::exp((e - 0.55991073) / 0.17883277) + 0.28466892) / 12.0;
}

} // namespace

void ZTPictureToneMapper::buildTables(ZTPictureColour::Transfer transfer)
{
    // Entry i holds round(255 * (root²)^(1/2.4)) for root = i/4095, the inverse of a 2.4 display
    // gamma. i = 4095 gives 255; i = 2048 (linear 0.25) gives 143.
    if (m_encode.empty()) {
        m_encode.resize(EncodeSteps + 1);
        for (int i = 0; i <= EncodeSteps; ++i) {
            const double root = static_cast<double>(i) / EncodeSteps;
            m_encode[i] = static_cast<uint8_t>(std::lround(std::pow(root * root, 1.0 / 2.4) * 255.0));
        }
    }
    if (m_systemGamma.empty()) {
        m_systemGamma.resize(EncodeSteps + 1);
        for (int i = 0; i <= EncodeSteps; ++i) {
            // The floor makes index 0 hold (1e-6)^0.2, about 0.063, instead of 0.
            const double root = std::max(static_cast<double>(i) / EncodeSteps, 1e-3);
            m_systemGamma[i] = static_cast<float>(std::pow(root * root, 0.2));
        }
    }
    // Alternating PQ and HLG pictures refill all 65536 entries on each change.
    if (!m_toLinear.empty() && m_tableTransfer == transfer)
        return;
    m_toLinear.resize(65536);
    for (int code = 0; code < 65536; ++code) {
        const double e = code / 65535.0;
        double value = 0.0;
        switch (transfer) {
        case ZTPictureColour::Transfer::Pq:
            value = pqToLinear(e);
            break;
        case ZTPictureColour::Transfer::Hlg:
            value = hlgToScene(e);
            break;
        default:
            // Standard transfers decode as a 2.4 display gamma.
            value = std::pow(e, 2.4);
            break;
        }
        m_toLinear[code] = static_cast<float>(value);
    }
    m_tableTransfer = transfer;
}

void ZTPictureToneMapper::map(const AVFrame *rgb48, AVFrame *target, ZTPictureColour::Transfer transfer, float peak,
                              bool rgbaOrder)
{
    buildTables(transfer);
    const bool hdr = transfer == ZTPictureColour::Transfer::Pq || transfer == ZTPictureColour::Transfer::Hlg;
    const float knee = 0.75f;
    // peak in reference whites sets where the curve reaches 1. A 1000-nit peak is about 4.93,
    // giving (4.93 - 0.75) / 0.25 = 16.7. Peaks at or below 1 clamp to 1.
    const float kneeWhite = std::max((peak - knee) / (1.0f - knee), 1.0f);
    const float kneeWhite2 = kneeWhite * kneeWhite;
    // Scene light 1 becomes 1000 nits, about 4.93 reference whites.
    const float hlgGain = static_cast<float>(1000.0 / ReferenceWhite);
    const float *toLinear = m_toLinear.data();
    const uint8_t *encode = m_encode.data();
    const float *systemGamma = m_systemGamma.data();
    const int redAt = rgbaOrder ? 0 : 2, blueAt = rgbaOrder ? 2 : 0;
    for (int y = 0; y < rgb48->height; ++y) {
        const auto *in =
            reinterpret_cast<const uint16_t *>(rgb48->data[0] + static_cast<ptrdiff_t>(y) * rgb48->linesize[0]);
        uint8_t *out = target->data[0] + static_cast<ptrdiff_t>(y) * target->linesize[0];
        for (int x = 0; x < rgb48->width; ++x, in += 3, out += 4) {
            // Sixteen-bit codes index the 65536-entry table directly; samples are read in native
            // byte order.
            float r = toLinear[in[0]], g = toLinear[in[1]], b = toLinear[in[2]];
            if (transfer == ZTPictureColour::Transfer::Hlg) {
                // The system gamma of 1.2 on the scene's luminance, for a
                // 1000-nit display.
                const float luminance = std::max(0.2627f * r + 0.6780f * g + 0.0593f * b, 1e-6f);
                // The gain is luminance^0.2, looked up by its square root. Luminance 0.25 gives
                // index 2048 and a gain of 0.758, times 4.93 that is about 3.73; luminance 1 gives
                // a gain of 4.93.
                const float gain =
                    systemGamma[static_cast<int>(std::sqrt(std::min(luminance, 1.0f)) * EncodeSteps + 0.5f)] * hlgGain;
                r *= gain;
                g *= gain;
                b *= gain;
            }
            // BT.2020 primaries to BT.709.
            float lr = std::max(1.6605f * r - 0.5876f * g - 0.0728f * b, 0.0f);
            float lg = std::max(-0.1246f * r + 1.1329f * g - 0.0083f * b, 0.0f);
            float lb = std::max(-0.0182f * r - 0.1006f * g + 1.1187f * b, 0.0f);
            if (hdr) {
                const float m = std::max(lr, std::max(lg, lb));
                // All three channels are scaled by the same factor, so hue holds while the largest
                // is compressed. At m = peak, t equals kneeWhite and mapped = 0.75 + 0.25 * (kw +
                // 1) / (1 + kw) = 1, so the content's peak lands exactly on reference white.
                if (m > knee) {
                    const float t = (m - knee) / (1.0f - knee);
                    const float mapped = knee + (1.0f - knee) * t * (1.0f + t / kneeWhite2) / (1.0f + t);
                    const float scale = mapped / m;
                    lr *= scale;
                    lg *= scale;
                    lb *= scale;
                }
            }
            const auto encoded = [encode](float linear) {
                // Light above reference white clips to 1 before lookup: linear 0.25 gives root
                // 0.5, index 2048, byte 143.
                const float root = std::sqrt(std::min(linear, 1.0f));
                return encode[static_cast<int>(root * EncodeSteps + 0.5f)];
            };
            out[redAt] = encoded(lr);
            out[1] = encoded(lg);
            out[blueAt] = encoded(lb);
            // Alpha is always opaque, whatever the source held.
            out[3] = 255;
        }
    }
}
