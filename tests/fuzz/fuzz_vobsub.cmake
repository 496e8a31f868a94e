# The decoder converts through ZTVideoFrame, whose description brings in the
# codec catalogue and the storage container.
file(GLOB TAVREL_FUZZ_VOBSUB_CATALOG
    ${TAVREL_MEDIA}/vocabulary/codecs/ZTCode*.cpp ${TAVREL_MEDIA}/vocabulary/storage/ZTStorage*.cpp)
tavrel_fuzz_target(fuzz_vobsub
    ${TAVREL_MEDIA}/input/subtitles/ZTVOBSubDecoder.cpp
    ${TAVREL_MEDIA}/input/subtitles/ZTVOBSubBitmap.cpp
    ${TAVREL_MEDIA}/input/subtitles/ZTSubtitleTextEncoding.cpp
    ${TAVREL_MEDIA}/frames/ZTDVDPacket.cpp
    ${TAVREL_MEDIA}/frames/ZTSubtitleFrame.cpp
    ${TAVREL_MEDIA}/frames/ZTVideoFrame.cpp
    ${TAVREL_MEDIA}/frames/ZTDisplayOrientation.cpp
    ${TAVREL_MEDIA}/frames/ZTFrame.cpp
    ${TAVREL_MEDIA}/core/ZTTime.cpp
    ${TAVREL_MEDIA}/core/ZTObject.cpp
    ${TAVREL_MEDIA}/vocabulary/descriptions/ZTVideoDescription.cpp
    ${TAVREL_MEDIA}/vocabulary/descriptions/ZTFrameDescription.cpp
    ${TAVREL_MEDIA}/vocabulary/options/ZTNumberList.cpp
    ${TAVREL_MEDIA}/vocabulary/options/ZTOptionRows.cpp
    ${TAVREL_FUZZ_VOBSUB_CATALOG})
target_link_libraries(fuzz_vobsub PRIVATE PkgConfig::UCHARDET)
