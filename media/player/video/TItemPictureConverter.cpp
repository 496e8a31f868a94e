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
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_stopping)
            return;
        m_queued = std::move(frame);
        m_queuedSerial = serial;
        m_queuedSize = size;
    }
    m_wake.notify_one();
}

std::shared_ptr<const TItemPictureConverter::Converted> TItemPictureConverter::latest(QSize size) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_latest && m_latest->size == size ? m_latest : nullptr;
}

bool TItemPictureConverter::idle() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return !m_queued && !m_busy;
}

bool TItemPictureConverter::converting(uint64_t serial, QSize size) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return (m_queued && m_queuedSerial == serial && m_queuedSize == size)
           || (m_busy && m_busySerial == serial && m_busySize == size);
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
        lock.unlock();
        std::shared_ptr<const Converted> made = convertWith(m_scaler, frame.get(), serial, size);
        // The frame goes before the lock is taken again: its last reference
        // may free the decoder's buffers.
        frame.reset();
        lock.lock();
        if (made)
            m_latest = std::move(made);
        if (m_stopping)
            return;
        lock.unlock();
        // Still busy while the redraw is asked for, so that idle() means
        // the request is made.
        m_onConverted();
        lock.lock();
        m_busy = false;
    }
}
