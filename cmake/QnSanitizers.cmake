# The test build runs under AddressSanitizer and UndefinedBehaviorSanitizer; a finding fails the test.
if(QN_SANITIZE)
  set(QN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${QN_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

# The thread-sanitized build (preset "tsan", tools/tsan_tests.sh) of the tests that use shared objects from
# several threads at once.
if(QN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
