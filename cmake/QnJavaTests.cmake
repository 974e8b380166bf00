# Java-side tests of the JNI libraries, run by CTest on the real JVM with JUnit 5 (Debian's junit5).
#
# qn_java_tests(<name> DIRS <source roots...> NATIVE_LIBS <targets...> [INCLUDE_JARS <jars...>] [TIMEOUT <s>]
#               [LABEL <label>] [WRAPPER <command...>] [JVM_OPTIONS <options...>])
# Compiles the test sources against the project's classes and JUnit into <name>.jar and adds one CTest test
# "java.<name>.<Class>" (label java, or the one given) per class named *Test. WRAPPER runs the test under a
# command (xvfb-run for tests that need a display; the wrapper itself runs without the sanitizer run time). Each runs JUnit's console launcher in a JVM with
# the build's native libraries on java.library.path, -Xcheck:jni, and the system properties qn.source.dir,
# qn.binary.dir and qn.scratch.dir (a folder of its own). A JNI warning, a sanitizer report or a failed test
# fails the CTest test.
#
# Under the sanitized test build the libraries need the AddressSanitizer run time loaded ahead of everything
# else in a process that was not built with it: the JVM starts with libasan preloaded and with
# QN_JVM_ASAN_OPTIONS (HotSpot handles SIGSEGV itself and leaks on purpose at exit).
include_guard(GLOBAL)

# Cache variables: the file is read once (include guard), but every folder that registers Java tests needs them.
set(QN_JUNIT_JAR /usr/share/java/junit-platform-console-standalone.jar CACHE INTERNAL "")

if(QN_SANITIZE)
  # The C++ run time goes in with it: AddressSanitizer finds the real __cxa_throw only in a library loaded
  # when it starts, and the java launcher is no C++ program.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so.6
                  OUTPUT_VARIABLE cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(cxx_runtime ${cxx_runtime} REALPATH)
  set(QN_ASAN_RUNTIME "${asan_runtime}:${cxx_runtime}" CACHE INTERNAL "")
endif()

function(qn_java_tests name)
  cmake_parse_arguments(ARG "" "TIMEOUT;LABEL" "DIRS;NATIVE_LIBS;INCLUDE_JARS;WRAPPER;JVM_OPTIONS" ${ARGN})
  if(NOT QN_BUILD_TESTS)
    return()
  endif()
  if(NOT EXISTS ${QN_JUNIT_JAR})
    message(FATAL_ERROR "qn_java_tests: ${QN_JUNIT_JAR} is missing (Debian package junit5, see tools/setup.sh)")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL java)
  endif()
  # The included jars come before the viewer's: a test stand-in of a viewer class (a recording logger) is
  # the class the test compiles against and the natives find.
  qn_add_jar(${name} DIRS ${ARG_DIRS} INCLUDE_JARS ${ARG_INCLUDE_JARS} QuorinViewer ${QN_JUNIT_JAR})
  add_dependencies(${name} ${ARG_NATIVE_LIBS})

  get_target_property(test_jar ${name} JAR_FILE)
  get_target_property(viewer_jar QuorinViewer JAR_FILE)
  set(classpath ${test_jar})
  foreach(jar ${ARG_INCLUDE_JARS})
    if(TARGET ${jar})
      get_target_property(jar ${jar} JAR_FILE)
    endif()
    list(APPEND classpath ${jar})
  endforeach()
  list(APPEND classpath ${viewer_jar} ${QN_JUNIT_JAR})
  string(REPLACE ";" ":" classpath "${classpath}")

  set(environment)
  if(QN_SANITIZE)
    list(APPEND environment "LD_PRELOAD=${QN_ASAN_RUNTIME}" "ASAN_OPTIONS=${QN_JVM_ASAN_OPTIONS}"
         "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()

  set(test_classes)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*Test.java)
    foreach(source ${sources})
      string(REGEX REPLACE "\\.java$" "" class ${source})
      string(REPLACE "/" "." class ${class})
      list(APPEND test_classes ${class})
    endforeach()
  endforeach()

  foreach(class ${test_classes})
    string(REGEX REPLACE ".*\\." "" short ${class})
    set(scratch ${CMAKE_CURRENT_BINARY_DIR}/scratch/${short})
    add_test(NAME java.${name}.${short}
      COMMAND ${ARG_WRAPPER} ${CMAKE_COMMAND} -E env ${environment}
              ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Xss4m ${ARG_JVM_OPTIONS}
              -Djava.library.path=${CMAKE_LIBRARY_OUTPUT_DIRECTORY}
              -Dqn.source.dir=${CMAKE_SOURCE_DIR} -Dqn.binary.dir=${CMAKE_BINARY_DIR} -Dqn.scratch.dir=${scratch}
              -cp ${classpath} org.junit.platform.console.ConsoleLauncher
              --disable-banner --disable-ansi-colors --details=tree --fail-if-no-tests --select-class=${class})
    set_tests_properties(java.${name}.${short} PROPERTIES
      LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
      FAIL_REGULAR_EXPRESSION "WARNING in native method|FATAL ERROR in native method|ERROR: AddressSanitizer|runtime error:")
  endforeach()
endfunction()

# qn_jvm_gtest(<name> LABEL <label> DIRS <folders...> LIBS <libs...> CLASSPATH <jar targets...>)
# A GoogleTest program whose tests run native code on a Java VM started inside the program
# (tests/support/JvmTest.h): -Xcheck:jni, the class path made of the jars of the given targets. A program
# holds one class path; a test that needs another class path (a class the viewer lacks) is a program of its
# own. The program compiles in QN_JVM_ASAN_OPTIONS as its sanitizer defaults.
function(qn_jvm_gtest name)
  cmake_parse_arguments(ARG "" "LABEL" "DIRS;LIBS;CLASSPATH" ${ARGN})
  if(NOT QN_BUILD_TESTS)
    return()
  endif()
  qn_gtest(${name} LABEL ${ARG_LABEL} DIRS ${ARG_DIRS} SOURCES ${CMAKE_SOURCE_DIR}/tests/support/JvmTest.cpp
           LIBS ${ARG_LIBS} QnJniHeaders ${CMAKE_DL_LIBS})
  set(classpath)
  foreach(jar_target ${ARG_CLASSPATH})
    get_target_property(jar ${jar_target} JAR_FILE)
    list(APPEND classpath ${jar})
  endforeach()
  string(REPLACE ";" ":" classpath "${classpath}")
  target_compile_definitions(${name} PRIVATE QN_JVM_CLASS_PATH="${classpath}" QN_JAVA_HOME="${JAVA_HOME}")
  add_dependencies(${name} ${ARG_CLASSPATH})
endfunction()
