# AddressSanitizer + UndefinedBehaviorSanitizer for every target of the build.
# Any UBSan finding aborts the process so that a test fails on it.
set(TAVREL_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${TAVREL_SAN_FLAGS})
add_link_options(-fsanitize=address,undefined)
add_compile_definitions(TAVREL_SANITIZER_BUILD=1)
