# The decoder converts through ZTVideoFrame, whose description brings in the
# codec catalogue and the storage container.
file(GLOB TAVREL_FUZZ_VOBSUB_CATALOG ${TAVREL_MEDIA}/convert/ZTCode*.cpp ${TAVREL_MEDIA}/convert/ZTStorage*.cpp)
tavrel_fuzz_target(fuzz_vobsub
    ${TAVREL_MEDIA}/input/ZTVOBSubDecoder.cpp
    ${TAVREL_MEDIA}/input/ZTVOBSubBitmap.cpp
    ${TAVREL_MEDIA}/input/ZTSubtitleTextEncoding.cpp
    ${TAVREL_MEDIA}/core/ZTDVDPacket.cpp
    ${TAVREL_MEDIA}/core/ZTSubtitleFrame.cpp
    ${TAVREL_MEDIA}/core/ZTVideoFrame.cpp
    ${TAVREL_MEDIA}/input/ZTDisplayOrientation.cpp
    ${TAVREL_MEDIA}/core/ZTFrame.cpp
    ${TAVREL_MEDIA}/core/ZTTime.cpp
    ${TAVREL_MEDIA}/core/ZTObject.cpp
    ${TAVREL_MEDIA}/convert/ZTVideoDescription.cpp
    ${TAVREL_MEDIA}/convert/ZTFrameDescription.cpp
    ${TAVREL_MEDIA}/convert/ZTNumberList.cpp
    ${TAVREL_MEDIA}/convert/ZTOptionRows.cpp
    ${TAVREL_FUZZ_VOBSUB_CATALOG})
target_link_libraries(fuzz_vobsub PRIVATE PkgConfig::UCHARDET)
