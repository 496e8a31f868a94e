# Product constants that are build settings rather than code.
set(TAVREL_ORGANIZATION_ID "invalid.tavrel" CACHE STRING "Reverse-domain id of the settings store")
# The desktop's id of the program: the .desktop entry, the icons, the
# AppStream metainfo and the window's desktop file name.
set(TAVREL_APPLICATION_ID "${TAVREL_ORGANIZATION_ID}.VideoPlayer" CACHE STRING "Desktop application id (reverse-domain)")
set(TAVREL_PRODUCT_NUMBER 75 CACHE STRING "Product number at the update service")
set(TAVREL_GUID "{6b1f3c2e-58a4-4b7d-9e0a-2d4c7f81a953}" CACHE STRING "Product GUID text")
# A host under the reserved .invalid domain never resolves, so no build talks
# to a real service unless this is set on purpose.
set(TAVREL_UPDATE_BASE_URL "https://update.tavrel.invalid" CACHE STRING "Base address of the update service")
set(TAVREL_SUPPORT_EMAIL "support@tavrel.invalid" CACHE STRING "Address named in the crash message")
set(TAVREL_WEB_BASE "https://www.tavrel.invalid" CACHE STRING "Base of the product web pages")
set(TAVREL_LINK_PRODUCT "${TAVREL_WEB_BASE}/video-player/" CACHE STRING "Product web page")
set(TAVREL_LINK_DOWNLOAD "${TAVREL_WEB_BASE}/download/tavrel-video-player-setup" CACHE STRING "Installer download page")
set(TAVREL_LINK_TECH "${TAVREL_WEB_BASE}/video-player/technical-details.html" CACHE STRING "Technical details page")
set(TAVREL_LINK_SUPPORT "${TAVREL_WEB_BASE}/support/" CACHE STRING "Support page")
set(TAVREL_LINK_VERSIONS "${TAVREL_WEB_BASE}/video-player/release-notes.html" CACHE STRING "Release notes page")
set(TAVREL_LINK_REVIEWS "${TAVREL_WEB_BASE}/video-player/reviews.html" CACHE STRING "Reviews page")
set(TAVREL_LINK_FAQ "${TAVREL_WEB_BASE}/video-player/faq.html" CACHE STRING "FAQ page")
set(TAVREL_LINK_GUIDE "${TAVREL_WEB_BASE}/video-player/guide.html" CACHE STRING "User guide page")
set(TAVREL_LOG_TITLE "Tavrel Video Player Log" CACHE STRING "Title and heading of the HTML log pages")

configure_file(${CMAKE_SOURCE_DIR}/cmake/TavrelBuildConfig.h.in
               ${CMAKE_BINARY_DIR}/generated/TavrelBuildConfig.h @ONLY)
set(TAVREL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
