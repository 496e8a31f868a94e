tavrel_fuzz_target(fuzz_storage
    ${TAVREL_MEDIA}/core/ZTObject.cpp
    ${TAVREL_MEDIA}/vocabulary/storage/ZTStorage.cpp
    ${TAVREL_MEDIA}/vocabulary/storage/ZTStorageEntry.cpp
    ${TAVREL_MEDIA}/vocabulary/storage/ZTStorageHeader.cpp
    ${TAVREL_MEDIA}/vocabulary/storage/ZTStorageIO.cpp
    ${TAVREL_MEDIA}/vocabulary/storage/ZTStorageMemoryIO.cpp)
