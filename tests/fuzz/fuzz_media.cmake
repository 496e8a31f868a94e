# The media input with the pieces around it: the demuxer and file sources,
# decoders, filter graphs and descriptions (every floor up to the input)
# and the audio output's converter.
file(GLOB_RECURSE TAVREL_FUZZ_MEDIA_SOURCES
    ${TAVREL_MEDIA}/core/*.cpp
    ${TAVREL_MEDIA}/vocabulary/*.cpp
    ${TAVREL_MEDIA}/frames/*.cpp
    ${TAVREL_MEDIA}/input/*.cpp)
tavrel_fuzz_target(fuzz_media
    ${TAVREL_FUZZ_MEDIA_SOURCES}
    ${TAVREL_MEDIA}/player/audio/ZTAudioFrameToolQT.cpp)
target_link_libraries(fuzz_media PRIVATE PkgConfig::UCHARDET)
