# Install layout and the Debian package.
#
#   cmake --install build/release --prefix /usr/local
#   cd build/release && cpack            # -> quillmark_<version>_<arch>.deb
#
# The package is native (version without a Debian revision), so its
# changelog is share/doc/quillmark/changelog.gz, as Debian policy wants for
# native packages.

include(GNUInstallDirs)

# The project has no mail address of its own (contact: see README.md). The
# reserved .invalid domain says so while keeping the form that Debian tools
# require; a distributor sets a real one here.
set(QUILLMARK_MAINTAINER "the quillmark developers <maintainers@quillmark.invalid>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

set(QUILLMARK_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/quillmark")

install(TARGETS quillmark RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# A stripped install (cpack, "cmake --install --strip") also drops the .comment section
# (the compiler's version strings), as Debian's dh_strip does.
find_program(QUILLMARK_OBJCOPY NAMES objcopy "${CMAKE_OBJCOPY}")
if(QUILLMARK_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${QUILLMARK_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quillmark\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()

# Manual page and changelog are compressed at build time with -n so the
# gzip header carries no name or time stamp: the same sources give the same
# package bytes.
find_program(QUILLMARK_GZIP gzip)
if(NOT QUILLMARK_GZIP)
  message(FATAL_ERROR "gzip is needed to compress the manual page")
endif()

# The changelog names the maintainer, so it is made from a template first.
configure_file(docs/changelog.in "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.in" @ONLY)

set(quillmark_compressed "")
foreach(pair "${CMAKE_CURRENT_SOURCE_DIR}/docs/quillmark.1;quillmark.1"
             "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.in;changelog")
  list(GET pair 0 source)
  list(GET pair 1 name)
  set(plain "${CMAKE_CURRENT_BINARY_DIR}/packaging/${name}")
  add_custom_command(
    OUTPUT "${plain}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${plain}"
    COMMAND "${QUILLMARK_GZIP}" -9nf "${plain}"
    DEPENDS "${source}"
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND quillmark_compressed "${plain}.gz")
endforeach()
add_custom_target(quillmark_docs ALL DEPENDS ${quillmark_compressed})

install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/quillmark.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz"
              "${CMAKE_CURRENT_SOURCE_DIR}/docs/copyright"
        DESTINATION "${QUILLMARK_DOC_DIR}")
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/docs/tags.qmk.example"
        DESTINATION "${QUILLMARK_DOC_DIR}" RENAME tags.qmk)
if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/README.md")
  install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/README.md" DESTINATION "${QUILLMARK_DOC_DIR}")
endif()

# --- CPack: one Debian package ---------------------------------------------
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quillmark")
set(CPACK_PACKAGE_VENDOR "the quillmark developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert Java source text to coloured HTML")
# One paragraph per line; CPack indents it as the control file needs.
set(CPACK_PACKAGE_DESCRIPTION
"quillmark reads one Java source file, or standard input, and writes it out as
HTML in which comments, string literals, keywords, primitive type names and
numbers are shown in colour, and optionally in bold, italics or underline.
The layout of the source is kept line for line inside <pre>, so the result can
be pasted into a web page, or written as a complete document with -doc.
Styles come from a small tags.qmk file in the current directory.")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLMARK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
find_program(QUILLMARK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUILLMARK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without dpkg-shlibdeps the C++ runtime is named by hand.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

include(CPack)
