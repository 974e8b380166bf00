# Run by qn_jar_without (cmake -P): copies the jar FROM to TO without the classes named in CLASSES (comma
# separated, as paths without .class), their nested classes included. WORK is a scratch folder. A named class
# the jar does not hold is an error, so that a renamed class cannot leave a variant that lacks nothing.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(ARCHIVE_EXTRACT INPUT ${FROM} DESTINATION ${WORK})
string(REPLACE "," ";" classes "${CLASSES}")
foreach(class ${classes})
  if(NOT EXISTS ${WORK}/${class}.class)
    message(FATAL_ERROR "${FROM} holds no class ${class}")
  endif()
  file(GLOB nested ${WORK}/${class}$*.class)
  file(REMOVE ${WORK}/${class}.class ${nested})
endforeach()
file(GLOB_RECURSE entries RELATIVE ${WORK} ${WORK}/*)
list(SORT entries)
file(REMOVE ${TO})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${TO} --format=zip ${entries}
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot write ${TO}")
endif()
