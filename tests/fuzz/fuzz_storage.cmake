tavrel_fuzz_target(fuzz_storage
    ${TAVREL_MEDIA}/core/ZTObject.cpp
    ${TAVREL_MEDIA}/convert/ZTStorage.cpp
    ${TAVREL_MEDIA}/convert/ZTStorageEntry.cpp
    ${TAVREL_MEDIA}/convert/ZTStorageHeader.cpp
    ${TAVREL_MEDIA}/convert/ZTStorageIO.cpp
    ${TAVREL_MEDIA}/convert/ZTStorageMemoryIO.cpp)
