#include "TItemPictureConverter.h"

#include "ZTVideoFrame.h"

#include <utility>

TItemPictureConverter::TItemPictureConverter(std::function<void()> converted)
    : m_onConverted(std::move(converted)), m_thread([this] { run(); })
{
}

TItemPictureConverter::~TItemPictureConverter()
{
    stop();
}

void TItemPictureConverter::convert(ZTRef<ZTVideoFrame> frame, uint64_t serial, QSize size)
{
    // A picture replaced is let go after the lock, like one refused: its last
    // reference may free the decoder's buffers.
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_stopping)
            return;
        std::swap(m_queued, frame);
        m_queuedSerial = serial;
        m_queuedSize = size;
    }
    m_wake.notify_one();
}

TItemPictureConverter::Lookup TItemPictureConverter::lookup(uint64_t serial, QSize size,
                                                            const ZTDisplayOrientation &orientation) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Lookup found;
    if (m_latest && m_latest->size == size && m_latest->orientation == orientation)
        found.latest = m_latest;
    found.converting = (m_queued && m_queuedSerial == serial && m_queuedSize == size)
                       || (m_busy && !m_dropBusy && m_busySerial == serial && m_busySize == size);
    return found;
}

void TItemPictureConverter::clear()
{
    ZTRef<ZTVideoFrame> dropped;
    std::shared_ptr<const Converted> made;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        dropped = std::move(m_queued);
        made = std::move(m_latest);
        m_dropBusy = m_busy;
    }
}

bool TItemPictureConverter::idle() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return !m_queued && !m_busy;
}

void TItemPictureConverter::stop()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stopping = true;
        m_queued.reset();
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

std::shared_ptr<const TItemPictureConverter::Converted>
TItemPictureConverter::convertWith(ZTPictureScaler &scaler, const ZTVideoFrame *frame, uint64_t serial, QSize size)
{
    if (!frame || !frame->avFrame() || size.isEmpty())
        return nullptr;
    // The scaler makes rows of an odd length only through its exact but
    // unvectorised path, about four times the cost: an odd width is made one
    // column wider, and the painter leaves that last column out (a stretch
    // of one pixel in the width, not seen).
    const int scaledWidth = size.width() + size.width() % 2;
    auto converted = std::make_shared<Converted>();
    converted->pixels = scaler.scaleShared(frame->avFrame(), scaledWidth, size.height(), ZTPictureScaler::Order::Bgra);
    if (!converted->pixels)
        return nullptr;
    converted->serial = serial;
    converted->size = size;
    converted->orientation = frame->orientation();
    return converted;
}

void TItemPictureConverter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_queued; });
        if (m_stopping)
            return;
        ZTRef<ZTVideoFrame> frame = std::move(m_queued);
        const uint64_t serial = m_queuedSerial;
        const QSize size = m_queuedSize;
        m_busy = true;
        m_busySerial = serial;
        m_busySize = size;
        m_dropBusy = false;
        lock.unlock();
        std::shared_ptr<const Converted> made = convertWith(m_scaler, frame.get(), serial, size);
        // The frame goes before the lock is taken again: its last reference
        // may free the decoder's buffers.
        frame.reset();
        lock.lock();
        // Kept or not, the picture let go here goes after the lock.
        if (made && !m_dropBusy)
            std::swap(m_latest, made);
        if (m_stopping) {
            m_busy = false;
            lock.unlock();
            return;
        }
        lock.unlock();
        made.reset();
        // Still busy while the redraw is asked for, so that idle() means
        // the request is made.
        m_onConverted();
        lock.lock();
        m_busy = false;
    }
}
