# The -modern lexer's character tables (scanner/identifier_ranges.inc, scanner/digit_ranges.inc)
# follow the Character class of one Java release. They are committed, so a build needs no
# JDK; QUILLMARK_JAVA_RELEASE says which release they follow, and moving to another is
#   cmake --preset release -DQUILLMARK_JAVA_RELEASE=21 && cmake --build --preset release --target character-tables
# (the java of that release must be installed). The test character_tables checks that
# the committed tables are those of the configured release, and regenerates them to
# compare where that java is present. The JDK comparison (tests/javac) runs the same
# release's tokenizer.
set(QUILLMARK_JAVA_RELEASE 17 CACHE STRING "The Java release whose Character class the -modern character tables follow")

file(GLOB quillmark_release_javas
  /usr/lib/jvm/java-${QUILLMARK_JAVA_RELEASE}-openjdk-*/bin/java
  /usr/lib/jvm/*-${QUILLMARK_JAVA_RELEASE}-jdk-*/bin/java
  /usr/lib/jvm/openjdk-${QUILLMARK_JAVA_RELEASE}/bin/java)
list(SORT quillmark_release_javas)
list(GET quillmark_release_javas 0 quillmark_first_java)
set(QUILLMARK_RELEASE_JAVA "${quillmark_first_java}" CACHE FILEPATH
  "The java launcher of release QUILLMARK_JAVA_RELEASE (found under /usr/lib/jvm when empty)")
if(QUILLMARK_RELEASE_JAVA STREQUAL "quillmark_first_java-NOTFOUND")
  set(QUILLMARK_RELEASE_JAVA "" CACHE FILEPATH "" FORCE)
endif()

if(QUILLMARK_RELEASE_JAVA)
  add_custom_target(character-tables
    COMMAND ${QUILLMARK_RELEASE_JAVA} ${CMAKE_SOURCE_DIR}/scanner/tools/IdentifierRanges.java
            ${QUILLMARK_JAVA_RELEASE} ${CMAKE_SOURCE_DIR}/scanner
    COMMENT "Character tables of Java ${QUILLMARK_JAVA_RELEASE} into scanner/"
    VERBATIM)
else()
  add_custom_target(character-tables
    COMMAND ${CMAKE_COMMAND} -E echo "no java of release ${QUILLMARK_JAVA_RELEASE} under /usr/lib/jvm: set QUILLMARK_RELEASE_JAVA"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
