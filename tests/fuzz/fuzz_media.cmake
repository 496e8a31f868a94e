# The media input with the pieces around it: the demuxer and file sources,
# decoders, filter graphs and descriptions (the whole core, input and convert
# layers, whose descriptions need the codec catalogue) and the audio output's
# converter.
file(GLOB TAVREL_FUZZ_MEDIA_SOURCES
    ${TAVREL_MEDIA}/core/*.cpp
    ${TAVREL_MEDIA}/input/*.cpp
    ${TAVREL_MEDIA}/convert/*.cpp)
tavrel_fuzz_target(fuzz_media
    ${TAVREL_FUZZ_MEDIA_SOURCES}
    ${TAVREL_MEDIA}/player/ZTAudioFrameToolQT.cpp)
target_link_libraries(fuzz_media PRIVATE PkgConfig::UCHARDET)
