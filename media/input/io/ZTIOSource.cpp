/*
 * Holds the per-kind stream selection, packet queues, last packet times and end flags that every
 * concrete source shares; subclasses supply readPacket and the stream queries. nextPacket empties
 * a kind's queue before it asks readPacket for more, and readPacket passes packets of the other
 * selected streams to enqueuePacket on the way. Selections, times and end flags are atomics and
 * each queue locks itself, so each kind can be read from its own thread.
 */
#include "ZTIOSource.h"

#include "ZTAVPointers.h"

#include <cstring>

extern "C" {
#include <libavcodec/packet.h>
}

namespace {
// Audio and subtitle packets are far smaller than video ones; the bounds keep
// minutes of each while capping what an unread kind can hold.
const int64_t DefaultQueueByteLimits[ZTMediaKind::Count] = {64LL << 20, 16LL << 20, 4LL << 20};
}

ZTIOSource::ZTIOSource(const char *path) : m_path(), m_pathComplete(true)
{
    const char *text = path ? path : "";
    const size_t length = strlen(text);
    // The path is kept only if it fits with its terminator. A 4095-byte path is complete, but a
    // 4096- or 5000-byte one is cut to 4095 bytes and marked incomplete.
    m_pathComplete = length < static_cast<size_t>(PathSize);
    const size_t kept = m_pathComplete ? length : static_cast<size_t>(PathSize - 1);
    memcpy(m_path, text, kept);
    m_path[kept] = '\0';
    for (int kind = 0; kind < ZTMediaKind::Count; ++kind) {
        m_streams[kind] = 0;
        m_lastTimes[kind] = 0;
        m_atEnd[kind] = false;
        m_queues[kind].setByteLimit(DefaultQueueByteLimits[kind]);
    }
}

ZTIOSource::~ZTIOSource() = default;

const char *ZTIOSource::streamTitle(int)
{
    return nullptr;
}

bool ZTIOSource::hasSubtitlePalette()
{
    return false;
}

const uint32_t *ZTIOSource::subtitlePalette()
{
    return nullptr;
}

void ZTIOSource::selectStream(int kind, int streamIndex)
{
    m_streams[kind] = streamIndex;
    // Packets queued under the old index belong to a different stream, so they are dropped instead
    // of being handed out as the new one's.
    m_queues[kind].clear();
}

void ZTIOSource::setVideoStream(int streamIndex)
{
    selectStream(ZTMediaKind::Video, streamIndex);
}

void ZTIOSource::setAudioStream(int streamIndex)
{
    selectStream(ZTMediaKind::Audio, streamIndex);
}

void ZTIOSource::setSubtitleStream(int streamIndex)
{
    selectStream(ZTMediaKind::Subtitle, streamIndex);
}

int ZTIOSource::videoStream()
{
    return m_streams[ZTMediaKind::Video];
}

int ZTIOSource::audioStream()
{
    return m_streams[ZTMediaKind::Audio];
}

int ZTIOSource::subtitleStream()
{
    return m_streams[ZTMediaKind::Subtitle];
}

int ZTIOSource::kindOfStream(int streamIndex) const
{
    if (streamIndex < 0)
        return -1;
    for (int kind = 0; kind < ZTMediaKind::Count; ++kind) {
        // The first kind with a matching selection wins, so if two kinds hold the same index, the
        // lower kind gets its packets.
        if (m_streams[kind] == streamIndex)
            return kind;
    }
    return -1;
}

AVPacket *ZTIOSource::takeQueuedPacket(int kind)
{
    return m_queues[kind].pop();
}

AVPacket *ZTIOSource::nextPacket(int kind)
{
    const int stream = m_streams[kind];
    if (stream < 0)
        return nullptr;
    // Queued packets were read earlier, so they go first to keep file order.
    AVPacket *packet = takeQueuedPacket(kind);
    if (!packet)
        packet = readPacket(stream);
    if (!packet) {
        // A null from readPacket means either end of file or a read error, and both mark the kind
        // as ended until clearEndFlags.
        m_atEnd[kind] = true;
        return nullptr;
    }
    m_lastTimes[kind] = packet->dts;
    return packet;
}

void ZTIOSource::enqueuePacket(int streamIndex, AVPacket *packet)
{
    // The packet is wrapped first, so it leaves owned only when a selected kind takes it;
    // otherwise owned frees it at scope end.
    ZTAVPacketPtr owned(packet);
    const int kind = kindOfStream(streamIndex);
    if (kind >= 0)
        m_queues[kind].push(owned.release());
}

void ZTIOSource::clearQueues()
{
    m_queues[ZTMediaKind::Video].clear();
    m_queues[ZTMediaKind::Audio].clear();
    m_queues[ZTMediaKind::Subtitle].clear();
}

void ZTIOSource::queueFlushMarkers()
{
    // All three queues get the same marker address, and the queue deleter never frees it.
    // trimToLimit protects a marker only when it stands first, so callers empty the queues with
    // clearQueues before this.
    m_queues[ZTMediaKind::Subtitle].push(ZTPacketQueue::flushMarker());
    m_queues[ZTMediaKind::Video].push(ZTPacketQueue::flushMarker());
    m_queues[ZTMediaKind::Audio].push(ZTPacketQueue::flushMarker());
}

void ZTIOSource::clearEndFlags()
{
    for (int kind = 0; kind < ZTMediaKind::Count; ++kind)
        m_atEnd[kind] = false;
}

int64_t ZTIOSource::lastPacketTime(int kind) const
{
    return isKind(kind) ? m_lastTimes[kind].load() : 0;
}

void ZTIOSource::setQueueByteLimit(int kind, int64_t bytes)
{
    if (isKind(kind))
        m_queues[kind].setByteLimit(bytes);
}

int64_t ZTIOSource::queueByteLimit(int kind) const
{
    return isKind(kind) ? m_queues[kind].byteLimit() : 0;
}

int ZTIOSource::queuedPacketCount(int kind) const
{
    return isKind(kind) ? m_queues[kind].count() : 0;
}

int64_t ZTIOSource::queuedBytes(int kind) const
{
    return isKind(kind) ? m_queues[kind].bytes() : 0;
}

int64_t ZTIOSource::droppedPacketCount(int kind) const
{
    return isKind(kind) ? m_queues[kind].droppedCount() : 0;
}

ZTDisplayOrientation ZTIOSource::streamOrientation(int streamIndex)
{
    return ZTDisplayOrientation::fromDisplayMatrix(streamDisplayMatrix(streamIndex));
}
