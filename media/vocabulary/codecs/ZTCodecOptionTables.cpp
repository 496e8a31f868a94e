/*
 * Holds the shared option tables as function-local statics. Each table is built on the first call
 * and the same reference is returned afterwards, and C++ runs that first initialisation once even
 * when calls overlap. Derived tables call the functions of the tables they extend, so a base table
 * is always built before any table made from it. Every table begins with an Auto row of 0, 0,
 * which a description treats as "no explicit value".
 */
#include "ZTCodecOptionTables.h"

const ZTOptionRows &ZTCodecOptionTables::h264Resolutions()
{
    // Has 17 rows of width then height. VP8 takes the first 12 of them, which end at 3840x2160.
    static const ZTOptionRows rows = {
        {0, 0, "Auto"},
        {320, 240, "320x240"},
        {360, 270, "360x270"},
        {480, 360, "480x360"},
        {640, 480, "640x480(4:3 480p)"},
        {854, 480, "854x480(16:9 480p)"},
        {1024, 768, "1024x768"},
        {1280, 720, "1280x720(16:9 720p)"},
        {1280, 1024, "1280x1024"},
        {1920, 1080, "1920x1080(FHD)"},
        {1920, 1440, "1920x1440"},
        {3840, 2160, "3840x2160(UHD)"},
        {4096, 2160, "4096x2160(DIC 4K)"},
        {5120, 2160, "5120x2160(5K)"},
        {5120, 2880, "5120x2880(Mac 5K)"},
        {7680, 4320, "7680x4320(8K)"},
        {8192, 4320, "8192x4320(8K)"},
    };
    return rows;
}

const ZTOptionRows &ZTCodecOptionTables::h264BitRates()
{
    // Values are bits per second, e.g. 1500000 is shown as "1.5 mbps". The second field is unused
    // for bit rates.
    static const ZTOptionRows rows = {
        {0, 0, "Auto"},           {640000, 0, "640 kbps"},    {1200000, 0, "1.2 mbps"},   {1500000, 0, "1.5 mbps"},
        {2000000, 0, "2 mbps"},   {2500000, 0, "2.5 mbps"},   {3000000, 0, "3 mbps"},     {4000000, 0, "4 mbps"},
        {5000000, 0, "5 mbps"},   {8000000, 0, "8 mbps"},     {12000000, 0, "12 mbps"},   {20000000, 0, "20 mbps"},
        {30000000, 0, "30 mbps"}, {100000000, 0, "100 mbps"}, {300000000, 0, "300 mbps"}, {500000000, 0, "500 mbps"},
    };
    return rows;
}

// Frame rates are stored as time bases: numerator 1001 marks the NTSC rates.
const ZTOptionRows &ZTCodecOptionTables::h264FrameRates()
{
    // Each row is a time base, num over den, which is the reciprocal of the rate. For example,
    // 1/25 is 25 FPS, and 1001/24000 gives 24000/1001, about 23.976, shown as "23.97 FPS".
    static const ZTOptionRows rows = {
        {0, 0, "Auto"},    {1, 15, "15 FPS"},          {1, 20, "20 FPS"}, {1001, 24000, "23.97 FPS"}, {1, 24, "24 FPS"},
        {1, 25, "25 FPS"}, {1001, 30000, "29.97 FPS"}, {1, 30, "30 FPS"}, {1, 60, "60 FPS"},
    };
    return rows;
}

const ZTOptionRows &ZTCodecOptionTables::videoBitRates()
{
    // The five extra rows follow the 16 H.264 rows, after "500 mbps", so this list is not in rate
    // order.
    static const ZTOptionRows rows = h264BitRates()
                                     + ZTOptionRows{
                                         {348000, 0, "348 kbps"},  {800000, 0, "800 kbps"},  {6000000, 0, "6 mbps"},
                                         {10000000, 0, "10 mbps"}, {15000000, 0, "15 mbps"},
                                     };
    return rows;
}

const ZTOptionRows &ZTCodecOptionTables::videoFrameRates()
{
    // The four added rates follow the H.264 rows, so "10 FPS" comes after "60 FPS" here.
    static const ZTOptionRows rows = h264FrameRates()
                                     + ZTOptionRows{
                                         {1, 10, "10 FPS"},
                                         {1, 12, "12 FPS"},
                                         {1, 50, "50 FPS"},
                                         {1001, 60000, "59.94 FPS"},
                                     };
    return rows;
}

const ZTOptionRows &ZTCodecOptionTables::mpeg4FrameRates()
{
    // pick is given row texts, so each name here must equal a row text of videoFrameRates exactly.
    // A label renamed in either place must be renamed in both.
    static const ZTOptionRows rows =
        videoFrameRates().pick({"Auto", "10 FPS", "12 FPS", "15 FPS", "20 FPS", "23.97 FPS", "24 FPS", "25 FPS",
                                "29.97 FPS", "30 FPS", "60 FPS"});
    return rows;
}

const ZTOptionRows &ZTCodecOptionTables::aacSampleRates()
{
    // Values are samples per second, e.g. 44100 is shown as "44.1 khz".
    static const ZTOptionRows rows = {
        {0, 0, "Auto"},         {8000, 0, "8 khz"},      {11025, 0, "11.025 khz"}, {12000, 0, "12 khz"},
        {16000, 0, "16 khz"},   {22050, 0, "22.05 khz"}, {24000, 0, "24 khz"},     {32000, 0, "32 khz"},
        {44100, 0, "44.1 khz"}, {48000, 0, "48 khz"},    {64000, 0, "64 khz"},     {88200, 0, "88.2 khz"},
        {96000, 0, "96 khz"},
    };
    return rows;
}

const ZTOptionRows &ZTCodecOptionTables::aacBitRates()
{
    static const ZTOptionRows rows = {
        {0, 0, "Auto"},          {32000, 0, "32 kbps"},   {40000, 0, "40 kbps"},   {48000, 0, "48 kbps"},
        {56000, 0, "56 kbps"},   {64000, 0, "64 kbps"},   {80000, 0, "80 kbps"},   {96000, 0, "96 kbps"},
        {112000, 0, "112 kbps"}, {128000, 0, "128 kbps"}, {160000, 0, "160 kbps"}, {192000, 0, "192 kbps"},
        {224000, 0, "224 kbps"}, {256000, 0, "256 kbps"}, {320000, 0, "320 kbps"}, {384000, 0, "384 kbps"},
        {448000, 0, "448 kbps"}, {512000, 0, "512 kbps"}, {576000, 0, "576 kbps"}, {640000, 0, "640 kbps"},
    };
    return rows;
}

// Channel numbers are FFmpeg channel-layout masks.
const ZTOptionRows &ZTCodecOptionTables::aacChannels()
{
    // The label is the text shown, and the number is what the channel option carries as its value.
    static const ZTOptionRows rows = {
        {0, 0, "Auto"},       {4, 0, "MONO"},          {3, 0, "STEREO"},        {7, 0, "SURROUND"},
        {263, 0, "4Point0"},  {55, 0, "5Point0_BACK"}, {63, 0, "5Point1_BACK"}, {255, 0, "7Point1_WIDE_BACK"},
        {1599, 0, "7Point1"},
    };
    return rows;
}
