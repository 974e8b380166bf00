# Java for the build: Debian's OpenJDK 17 compiles the project's Java classes and provides the JNI
# headers. JAVA_HOME comes from the presets (or the environment); no other JDK on the machine is used.
if(NOT JAVA_HOME)
  if(DEFINED ENV{JAVA_HOME})
    set(JAVA_HOME $ENV{JAVA_HOME})
  else()
    set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-amd64)
  endif()
endif()
set(JAVA_HOME ${JAVA_HOME} CACHE PATH "The JDK the project builds and tests with" FORCE)

find_program(Java_JAVA_EXECUTABLE java PATHS ${JAVA_HOME}/bin NO_DEFAULT_PATH)
find_program(Java_JAVAC_EXECUTABLE javac PATHS ${JAVA_HOME}/bin NO_DEFAULT_PATH)
find_program(Java_JAR_EXECUTABLE jar PATHS ${JAVA_HOME}/bin NO_DEFAULT_PATH)
find_program(Java_JAVADOC_EXECUTABLE javadoc PATHS ${JAVA_HOME}/bin NO_DEFAULT_PATH)
find_package(Java 17 REQUIRED COMPONENTS Development)
include(UseJava)
find_package(JNI REQUIRED)

# The JNI headers alone: the VM itself is loaded at run time (by the launcher, or by the JVM that loads
# the project's JNI libraries), so nothing links libjvm.
if(NOT TARGET QnJniHeaders)
  add_library(QnJniHeaders INTERFACE)
  target_include_directories(QnJniHeaders SYSTEM INTERFACE ${JAVA_INCLUDE_PATH} ${JAVA_INCLUDE_PATH2})
endif()

# Where the project's jars land.
set(QN_JAVA_OUTPUT_DIR ${CMAKE_BINARY_DIR}/java)

# qn_add_jar(<name> DIRS <source roots...> [INCLUDE_JARS <jars or jar targets...>] [NATIVE_HEADERS <dir>])
# Compiles every .java file under the given source roots (relative to the current source folder) into
# ${QN_JAVA_OUTPUT_DIR}/<name>.jar for Java 17. NATIVE_HEADERS writes the javac -h headers of the
# classes' native methods into <dir> and adds the target <name>-native-headers for JNI libraries.
function(qn_add_jar name)
  cmake_parse_arguments(ARG "" "NATIVE_HEADERS" "DIRS;INCLUDE_JARS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.java)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "qn_add_jar(${name}): no Java sources under ${ARG_DIRS}")
  endif()
  set(extra)
  if(ARG_INCLUDE_JARS)
    list(APPEND extra INCLUDE_JARS ${ARG_INCLUDE_JARS})
  endif()
  if(ARG_NATIVE_HEADERS)
    list(APPEND extra GENERATE_NATIVE_HEADERS ${name}-native-headers DESTINATION ${ARG_NATIVE_HEADERS})
  endif()
  # Every lint warning fails the build.
  set(CMAKE_JAVA_COMPILE_FLAGS --release 17 -encoding UTF-8 -Xlint:all -Werror)
  add_jar(${name} SOURCES ${sources} OUTPUT_DIR ${QN_JAVA_OUTPUT_DIR} ${extra})
endfunction()

# A JVM inside a process built with AddressSanitizer: HotSpot handles SIGSEGV itself (null checks,
# safepoint polls, stack banging), so ASan must neither install its own SEGV handler nor forbid the
# JVM's, and the JVM's deliberate leaks at shutdown must not be reported. Programs that create a JVM
# compile these defaults in (__asan_default_options); test processes that host a JVM get them through
# their environment. Verified with OpenJDK 17 on a 320 KiB launcher thread.
set(QN_JVM_ASAN_OPTIONS "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0")

# qn_jar_without(<name> FROM <jar target> CLASSES <class paths...>)
# ${QN_JAVA_OUTPUT_DIR}/<name>.jar: the jar of the target without the named classes (with their nested
# classes), as a Java application that lacks them would be; e.g. com/quorin/renderer/presentation/TextObject.
# The target <name> carries the jar's path in its JAR_FILE property, as add_jar targets do.
set(QN_JAR_WITHOUT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QnJarWithout.cmake)
function(qn_jar_without name)
  cmake_parse_arguments(ARG "" "FROM" "CLASSES" ${ARGN})
  get_target_property(from_jar ${ARG_FROM} JAR_FILE)
  set(to_jar ${QN_JAVA_OUTPUT_DIR}/${name}.jar)
  string(REPLACE ";" "," classes "${ARG_CLASSES}")
  add_custom_command(OUTPUT ${to_jar}
    COMMAND ${CMAKE_COMMAND} -DFROM=${from_jar} -DTO=${to_jar} -DCLASSES=${classes}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}.dir -P ${QN_JAR_WITHOUT_SCRIPT}
    DEPENDS ${ARG_FROM} ${from_jar} ${QN_JAR_WITHOUT_SCRIPT}
    COMMENT "Making ${name}.jar: ${ARG_FROM} without ${ARG_CLASSES}")
  add_custom_target(${name} ALL DEPENDS ${to_jar})
  set_target_properties(${name} PROPERTIES JAR_FILE ${to_jar})
endfunction()
