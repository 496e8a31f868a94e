#pragma once

#include "ZTDemuxerSource.h"
#include "ZTRef.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

struct AVFrame;

// A demuxer source opened on a generated clip; the test fails when it does
// not open with 0.
ZTRef<ZTDemuxerSource> openDemuxer(const QString &fixture, int allowHardware = 1);

// Everything a source hands out when video and audio are pulled in time
// order (as the player and the converter do) until both kinds end.
struct PulledMedia {
    std::vector<int64_t> videoPts;
    std::vector<int64_t> audioPts;
    int64_t audioSamples = 0;
    std::vector<int> audioSampleRates;
};
// limit: stop after that many frames of both kinds together (0: no limit).
PulledMedia pullMedia(ZTDemuxerSource *source, int limit = 0);

// MD5 of a picture packed without padding, as ffmpeg's framemd5 of raw video.
std::string pictureMd5(const AVFrame *frame);
// ffmpeg's per-picture MD5s of the first video stream, decoded in software
// and passed through filters when given.
std::vector<std::string> referenceMd5s(const QString &path, const QString &filters = QString());
