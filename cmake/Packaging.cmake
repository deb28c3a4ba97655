# Installing Ondrivel into a Linux desktop (menu entry, AppStream data, icons, man page) and
# building the Debian package with CPack. Included at the end of the top-level CMakeLists.txt,
# after the ondrivel target exists.

set(ONDRIVEL_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
# AppStream component id; the metainfo file is named after it.
set(ONDRIVEL_APPSTREAM_ID "org.ondrivel.viewer")
# The date of the release that PROJECT_VERSION names; change both together.
set(ONDRIVEL_RELEASE_DATE "2026-12-22")

# qt_standard_project_setup() gives executables an install RUNPATH of $ORIGIN and
# $ORIGIN/../lib. Ondrivel installs no libraries of its own and must find Qt where the
# system keeps it, so the installed (and packaged) binary carries no RUNPATH at all.
set_target_properties(ondrivel PROPERTIES INSTALL_RPATH "")

# The AppStream file carries the version of this build.
set(ONDRIVEL_METAINFO "${PROJECT_BINARY_DIR}/packaging/${ONDRIVEL_APPSTREAM_ID}.metainfo.xml")
configure_file("${ONDRIVEL_PACKAGING_DIR}/${ONDRIVEL_APPSTREAM_ID}.metainfo.xml.in"
               "${ONDRIVEL_METAINFO}" @ONLY)

# Man pages are installed compressed, as Debian policy asks; -n keeps the name and time
# stamp out of the archive so the package builds to the same bytes every time.
find_program(ONDRIVEL_GZIP gzip)
set(ONDRIVEL_MAN_SOURCE "${ONDRIVEL_PACKAGING_DIR}/ondrivel.1")
if(ONDRIVEL_GZIP)
  set(ONDRIVEL_MAN_PAGE "${PROJECT_BINARY_DIR}/packaging/ondrivel.1.gz")
  add_custom_command(OUTPUT "${ONDRIVEL_MAN_PAGE}"
    COMMAND "${ONDRIVEL_GZIP}" -9 -n -c "${ONDRIVEL_MAN_SOURCE}" > "${ONDRIVEL_MAN_PAGE}"
    DEPENDS "${ONDRIVEL_MAN_SOURCE}"
    COMMENT "Compressing the man page"
    VERBATIM)
  # The release notes, in the Debian changelog format, go into the package's documentation
  # folder compressed the same way.
  set(ONDRIVEL_CHANGELOG "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
  add_custom_command(OUTPUT "${ONDRIVEL_CHANGELOG}"
    COMMAND "${ONDRIVEL_GZIP}" -9 -n -c "${ONDRIVEL_PACKAGING_DIR}/changelog" > "${ONDRIVEL_CHANGELOG}"
    DEPENDS "${ONDRIVEL_PACKAGING_DIR}/changelog"
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(ondrivel_man_page ALL DEPENDS "${ONDRIVEL_MAN_PAGE}" "${ONDRIVEL_CHANGELOG}")
else()
  set(ONDRIVEL_MAN_PAGE "${ONDRIVEL_MAN_SOURCE}")
  set(ONDRIVEL_CHANGELOG "${ONDRIVEL_PACKAGING_DIR}/changelog")
endif()

install(FILES "${ONDRIVEL_PACKAGING_DIR}/ondrivel.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${ONDRIVEL_METAINFO}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(size 16 32 48 64 128)
  install(FILES "${ONDRIVEL_PACKAGING_DIR}/icons/ondrivel-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME ondrivel.png)
endforeach()
install(FILES "${ONDRIVEL_PACKAGING_DIR}/icons/ondrivel.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${ONDRIVEL_MAN_PAGE}"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
# A stripped install (the package's) also drops the compilers' version notes, as Debian's own
# packages do; the program is installed by src/app, whose rules run before these.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/ondrivel\")
    endif()")
endif()
# The licence in Debian's machine-readable copyright format, and the release notes.
install(FILES "${ONDRIVEL_PACKAGING_DIR}/copyright" "${ONDRIVEL_CHANGELOG}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/ondrivel")

# The Debian package. dpkg-shlibdeps finds the libraries the binary links (Qt, libstdc++);
# what is only loaded at run time is named by hand: the fonts that "Courier New" and
# "MS Sans Serif" are matched to. The X11 platform plugin and the PNG reader come with
# libqt6gui6, which the binary links, and nothing loads an SVG at run time.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "ondrivel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Ondrivel developers")
set(CPACK_PACKAGE_CONTACT "Ondrivel developers <maintainers@ondrivel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read-only viewer for text files and guitar tablature")
set(CPACK_PACKAGE_DESCRIPTION
"Ondrivel is a fast, read-only desktop viewer for plain-text files, made first
of all for guitar tablature. Pick a volume, a folder and a file in the three
panes at the foot of the window, and the file is shown on a black background.
.
In Tablature Mode staff lines are shown in teal and other lines in silver, and
Find Notes marks the fret numbers on the staff lines. Text Viewer Mode shows
any text in the font chosen with Font Settings; Search Text finds a string.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "text")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ondrivel.example/")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
include(CPack)
