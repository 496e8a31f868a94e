#pragma once

#include "ZTAVPointers.h"
#include "ZTDisplayOrientation.h"
#include "ZTPictureScaler.h"
#include "ZTRef.h"

#include <QSize>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class ZTVideoFrame;

// Scales and converts the pictures of a painted video item (see
// TItemSoftwareRender) to RGB at the size they are shown at, on a thread of
// its own, as each arrives: the GUI thread, where Qt Quick paints, then only
// copies them to the window. One picture waits at most; a newer one takes
// its place.
class TItemPictureConverter {
public:
    // A picture made for painting.
    struct Converted {
        uint64_t serial = 0;
        // Device pixels, in the picture's stored orientation.
        QSize size;
        // How the picture is turned to be shown.
        ZTDisplayOrientation orientation;
        // B, G, R, A rows, at least size.width() wide; one reference held.
        ZTAVFramePtr pixels;
    };

    // converted is called on the converter's thread after each picture.
    explicit TItemPictureConverter(std::function<void()> converted);
    ~TItemPictureConverter();

    // Queues frame (the item's picture serial) for conversion to size.
    void convert(ZTRef<ZTVideoFrame> frame, uint64_t serial, QSize size);
    // What the converter has for the picture serial, read at one time.
    struct Lookup {
        // The newest picture made, if made at size and turned as orientation
        // turns; otherwise null.
        std::shared_ptr<const Converted> latest;
        // Whether serial at size is queued or being converted.
        bool converting = false;
    };
    Lookup lookup(uint64_t serial, QSize size, const ZTDisplayOrientation &orientation) const;
    // Forgets the picture waiting and every picture made, the one being made
    // included: the item shows nothing.
    void clear();
    // Nothing queued or being converted, and the last redraw asked for (or
    // the converter stopped).
    bool idle() const;
    // Ends the thread; converted is not called again.
    void stop();

    // frame at size with scaler, as the thread makes it; null when it cannot
    // be converted.
    static std::shared_ptr<const Converted> convertWith(ZTPictureScaler &scaler, const ZTVideoFrame *frame,
                                                        uint64_t serial, QSize size);

private:
    TItemPictureConverter(const TItemPictureConverter &) = delete;
    TItemPictureConverter &operator=(const TItemPictureConverter &) = delete;

    void run();

    // Set at construction.
    const std::function<void()> m_onConverted;
    // Guards the fields below it, up to m_scaler.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    ZTRef<ZTVideoFrame> m_queued;
    uint64_t m_queuedSerial = 0;
    QSize m_queuedSize;
    bool m_busy = false;
    uint64_t m_busySerial = 0;
    QSize m_busySize;
    // The picture being made is not to be kept (cleared meanwhile).
    bool m_dropBusy = false;
    std::shared_ptr<const Converted> m_latest;
    bool m_stopping = false;
    // Converter thread only.
    ZTPictureScaler m_scaler;
    // Started last, joined by stop().
    std::thread m_thread;
};
