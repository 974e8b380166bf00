# The test build runs under AddressSanitizer and UndefinedBehaviorSanitizer; a finding fails the test.
if(QN_SANITIZE)
  set(QN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${QN_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
  # The sanitizers' static data gives each library and test program millions of relative relocations, which
  # every test process applies at its start: packed, their table is a few hundred kilobytes instead of tens
  # of megabytes, and a test starts about a tenth sooner.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" QN_LINKER_PACKS_RELATIVE_RELOCATIONS)
  if(QN_LINKER_PACKS_RELATIVE_RELOCATIONS)
    add_link_options(-Wl,-z,pack-relative-relocs)
  endif()
endif()

# The thread-sanitized build (preset "tsan", tools/tsan_tests.sh) of the tests that use shared objects from
# several threads at once.
if(QN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
