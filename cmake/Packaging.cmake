# Installing Ondrivel into a Linux desktop: menu entry, AppStream data, icons, man page. The
# Debian package (debian/, built by scripts/package) adds the copyright file and the
# changelog. Included at the end of the top-level CMakeLists.txt, after the ondrivel target
# exists.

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
# stamp out of the archive so the page compresses to the same bytes every time.
find_program(ONDRIVEL_GZIP gzip)
set(ONDRIVEL_MAN_SOURCE "${ONDRIVEL_PACKAGING_DIR}/ondrivel.1")
if(ONDRIVEL_GZIP)
  set(ONDRIVEL_MAN_PAGE "${PROJECT_BINARY_DIR}/packaging/ondrivel.1.gz")
  add_custom_command(OUTPUT "${ONDRIVEL_MAN_PAGE}"
    COMMAND "${ONDRIVEL_GZIP}" -9 -n -c "${ONDRIVEL_MAN_SOURCE}" > "${ONDRIVEL_MAN_PAGE}"
    DEPENDS "${ONDRIVEL_MAN_SOURCE}"
    COMMENT "Compressing the man page"
    VERBATIM)
  add_custom_target(ondrivel_man_page ALL DEPENDS "${ONDRIVEL_MAN_PAGE}")
else()
  set(ONDRIVEL_MAN_PAGE "${ONDRIVEL_MAN_SOURCE}")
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
