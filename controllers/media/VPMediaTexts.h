#pragma once

#include <QString>

#include <cstdint>

// The display texts of a media record, made from what an opened file reports.
// Filled by VPMedia; kept apart so that the formatting can be checked without
// a file of every size and shape.
struct VPMediaTexts {
    // A value: each copy is its own thread's.
    bool hasVideo = false;
    bool hasAudio = false;
    int width = 0;
    int height = 0;
    float frameRate = 0;
    // The streams' own bit rates added up, bits per second; 0 when none
    // reports one.
    int64_t bitRateSum = 0;
    int64_t fileBytes = 0;
    // Microseconds; 0 or negative when not known.
    int64_t durationUs = 0;
    int videoCodec = 0;
    int audioCodec = 0;
    // FFmpeg's names of codecs the catalog has no number for ("png"), shown
    // instead of the stand-in number's name; empty for catalogued codecs.
    QString videoCodecName;
    QString audioCodecName;
    int sampleRate = 0;
    // FFmpeg's name of the audio channel layout ("stereo").
    QString layoutName;

    // "640 x 480"; zeros without video.
    QString resolution() const;
    // Two decimals.
    QString fps() const;
    // "1.23 Mbit/s"; without stream bit rates the file's size over its
    // length; "0" when neither is known or the file has no audio or video.
    QString dataRate() const;
    // "12.34 MB", from 1000 MiB on "1.23 GB".
    QString dataSize() const;
    // "h264\n" for the video, then "aac 44.1kHz stereo" for the audio.
    QString format() const;
};
