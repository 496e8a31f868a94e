# Product constants that are build settings rather than code.
set(TAVREL_ORGANIZATION_ID "invalid.tavrel" CACHE STRING "Reverse-domain id of the settings store")
set(TAVREL_PRODUCT_NUMBER 75 CACHE STRING "Product number at the update service")
set(TAVREL_GUID "{6b1f3c2e-58a4-4b7d-9e0a-2d4c7f81a953}" CACHE STRING "Product GUID text")
# A host under the reserved .invalid domain never resolves, so no build talks
# to a real service unless this is set on purpose.
set(TAVREL_UPDATE_BASE_URL "https://update.tavrel.invalid" CACHE STRING "Base address of the update service")
set(TAVREL_SUPPORT_EMAIL "support@tavrel.invalid" CACHE STRING "Address named in the crash message")
set(TAVREL_WEB_BASE "https://www.tavrel.invalid" CACHE STRING "Base of the product web pages")

configure_file(${CMAKE_SOURCE_DIR}/cmake/TavrelBuildConfig.h.in
               ${CMAKE_BINARY_DIR}/generated/TavrelBuildConfig.h @ONLY)
set(TAVREL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
