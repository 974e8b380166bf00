# The test build runs under AddressSanitizer and UndefinedBehaviorSanitizer; a finding fails the test.
if(QN_SANITIZE)
  set(QN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${QN_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
