#include "ZTVOBSubBitmap.h"

#include "ZTAVPointers.h"
#include "ZTVideoFrame.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

// Reads one field's run-length data in 4-bit units, high nibble first.
// Everything outside the unit reads as zero, so no offset or run taken from
// the data can lead the reader out of its buffer.
class FieldReader {
public:
    FieldReader(const uint8_t *unit, int unitSize, int offset)
        : m_unit(unit), m_unitSize(unitSize), m_nibble(int64_t(offset < 0 ? unitSize : offset) * 2)
    {
    }

    // One code: the run length (0 meaning "to the end of the row") and the
    // colour index. Short runs take fewer nibbles; a code is at most four.
    void nextCode(int &run, int &colour)
    {
        // A code of n nibbles is at least 4^n; smaller values take another nibble.
        static constexpr unsigned Minimum[] = {4, 16, 64};
        unsigned value = nextNibble();
        int nibbles = 1;
        while (nibbles < 4 && value < Minimum[nibbles - 1]) {
            value = value << 4 | nextNibble();
            ++nibbles;
        }
        colour = static_cast<int>(value & 3);
        run = (nibbles == 4 && value < 256) ? 0 : static_cast<int>(value >> 2);
    }

    // Rows start on a byte boundary.
    void alignToByte() { m_nibble += m_nibble & 1; }

private:
    unsigned nextNibble()
    {
        const int64_t byte = m_nibble >> 1;
        unsigned value = 0;
        if (byte < m_unitSize)
            value = (m_nibble & 1) ? m_unit[byte] & 0x0f : m_unit[byte] >> 4;
        ++m_nibble;
        return value;
    }

    const uint8_t *m_unit;
    int64_t m_unitSize;
    int64_t m_nibble;
};

// Resamples one row of chroma to the chroma plane's width: repeats source
// bytes when the destination is longer, averages groups of them when it is
// shorter. The error term spreads the steps evenly along the row.
void resampleChromaRow(const uint8_t *source, int sourceLength, uint8_t *destination, int destinationLength)
{
    if (destinationLength >= sourceLength) {
        int error = destinationLength / 2;
        int s = 0;
        for (int d = 0; d < destinationLength; ++d) {
            destination[d] = source[s];
            error -= sourceLength;
            if (error < 0) {
                error += destinationLength;
                s = std::min(s + 1, sourceLength - 1);
            }
        }
        return;
    }
    int error = sourceLength / 2;
    int sum = 0;
    int count = 0;
    int d = 0;
    uint8_t average = source[0];
    for (int s = 0; s < sourceLength && d < destinationLength; ++s) {
        sum += source[s];
        ++count;
        error -= destinationLength;
        if (error < 0) {
            error += sourceLength;
            average = static_cast<uint8_t>(sum / count);
            destination[d++] = average;
            sum = 0;
            count = 0;
        }
    }
    for (; d < destinationLength; ++d)
        destination[d] = average;
}

} // namespace

ZTVOBSubBitmap::ZTVOBSubBitmap(int width, int height)
{
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
        return;
    // Not zeroed: decode() writes every pixel of every row.
    const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (auto &plane : m_planes) {
        plane.reset(new (std::nothrow) uint8_t[area]);
        if (!plane) {
            for (auto &allocated : m_planes)
                allocated.reset();
            return;
        }
    }
    m_width = width;
    m_height = height;
}

void ZTVOBSubBitmap::decode(const uint8_t *unit, int unitSize, int topOffset, int bottomOffset, const Colours &colours)
{
    if (!isValid())
        return;
    FieldReader fields[2] = {FieldReader(unit, unitSize, topOffset), FieldReader(unit, unitSize, bottomOffset)};
    for (int y = 0; y < m_height; ++y) {
        FieldReader &field = fields[y & 1];
        const size_t rowStart = static_cast<size_t>(y) * m_width;
        for (int x = 0; x < m_width;) {
            int run = 0;
            int colour = 0;
            field.nextCode(run, colour);
            if (run == 0)
                run = m_width - x;
            const int count = std::min(run, m_width - x);
            memset(m_planes[Luma].get() + rowStart + x, colours.y[colour], count);
            memset(m_planes[Alpha].get() + rowStart + x, colours.alpha[colour], count);
            memset(m_planes[BlueChroma].get() + rowStart + x, colours.cb[colour], count);
            memset(m_planes[RedChroma].get() + rowStart + x, colours.cr[colour], count);
            x += count;
        }
        field.alignToByte();
    }
}

bool ZTVOBSubBitmap::visibleBox(Box &box) const
{
    box = {m_width, m_height, -1, -1};
    for (int y = 0; y < m_height; ++y) {
        const uint8_t *alpha = row(Alpha, y);
        int first = 0;
        while (first < m_width && alpha[first] == 0)
            ++first;
        if (first == m_width)
            continue;
        int last = m_width - 1;
        while (alpha[last] == 0)
            --last;
        box.left = std::min(box.left, first);
        box.right = std::max(box.right, last);
        box.top = std::min(box.top, y);
        box.bottom = y;
    }
    return box.bottom >= 0;
}

AVFrame *ZTVOBSubBitmap::croppedYUVA(const Box &box, int64_t pts) const
{
    ZTAVFramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = AV_PIX_FMT_YUVA420P;
    frame->width = box.right - box.left + 1;
    frame->height = box.bottom - box.top + 1;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    frame->pts = pts;
    const int width = frame->width;
    // Chroma is resampled to the chroma plane's width, not its padded line
    // size, so that colours stay under the pixels they belong to.
    const int chromaWidth = (width + 1) / 2;
    for (int k = 0; k < frame->height; ++k) {
        const int y = box.top + k;
        memcpy(frame->data[0] + static_cast<ptrdiff_t>(k) * frame->linesize[0], row(Luma, y) + box.left, width);
        memcpy(frame->data[3] + static_cast<ptrdiff_t>(k) * frame->linesize[3], row(Alpha, y) + box.left, width);
        if (k & 1)
            continue;
        const ptrdiff_t chromaRow = static_cast<ptrdiff_t>(k / 2);
        resampleChromaRow(row(BlueChroma, y) + box.left, width, frame->data[1] + chromaRow * frame->linesize[1],
                          chromaWidth);
        resampleChromaRow(row(RedChroma, y) + box.left, width, frame->data[2] + chromaRow * frame->linesize[2],
                          chromaWidth);
    }
    return frame.release();
}

AVFrame *ZTVOBSubBitmap::croppedPicture(int64_t pts, int *left, int *top) const
{
    Box box;
    if (!isValid() || !visibleBox(box))
        return nullptr;
    if (left)
        *left = box.left;
    if (top)
        *top = box.top;
    ZTAVFramePtr yuva(croppedYUVA(box, pts));
    if (!yuva)
        return nullptr;
    return ZTVideoFrame::convertedCopy(yuva.get(), AV_PIX_FMT_RGBA);
}
