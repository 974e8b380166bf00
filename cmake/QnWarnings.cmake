# Warnings every target of the project compiles with.
add_compile_options(
  $<$<COMPILE_LANGUAGE:CXX>:-Wall>
  $<$<COMPILE_LANGUAGE:CXX>:-Wextra>
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-unused-parameter>
)

# A warning in the project's own sources fails the build (outside headers come in as system headers).
option(QN_WERROR "Treat compiler warnings as errors" ON)
if(QN_WERROR)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Werror> $<$<COMPILE_LANGUAGE:C>:-Werror>)
endif()
