# The Linux package: `cpack -G DEB` in the build folder makes
# qmlaser_<version>_amd64.deb. Included by the top-level list when the build
# is not for Windows. What lands where (under /usr):
#
#   lib/x86_64-linux-gnu/qmlaser/QmLaser, .../QmParam.so   the program and
#                         its encoder library, side by side in a folder of
#                         their own
#   bin/qmlaser           a symbolic link to the program
#   share/applications/com.velquist.QmLaser.desktop, share/metainfo/
#   com.velquist.QmLaser.metainfo.xml, share/icons/hicolor/<size>/apps/
#   com.velquist.QmLaser.png, share/man/man1/qmlaser.1.gz,
#   share/doc/qmlaser/{copyright,changelog.gz}
#
# The program loads the library by full path from its own folder first
# (QCoreApplication::applicationDirPath(), which resolves the link in bin/),
# so it finds its own library there before any other QmParam on the system,
# and the library, which only this program uses and which keeps no versioned
# name, stays out of the system's public library folders. The folder is
# Debian's place for a package's private files that depend on the machine
# (/usr/lib/<multiarch triplet>/<package>); directly under /usr/lib, CPack
# would take the library for a public one and call ldconfig at each install.
set(QM_PACKAGE_MAINTAINER "QmLaser maintainers <qmlaser@velquist.invalid>" CACHE STRING
    "The Maintainer of the Linux package (name <address>)")
set(qm_app_id com.velquist.QmLaser)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(qm_private_dir lib/${CMAKE_LIBRARY_ARCHITECTURE}/qmlaser)
else()
  set(qm_private_dir lib/qmlaser)
endif()
set(qm_linux ${CMAKE_SOURCE_DIR}/packaging/linux)
set(qm_package_dir ${CMAKE_BINARY_DIR}/package)

# The changelog and the AppStream entry each name the project's version as
# their latest release.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${qm_linux}/changelog ${qm_linux}/${qm_app_id}.metainfo.xml)
file(STRINGS ${qm_linux}/changelog qm_changelog_head LIMIT_COUNT 1)
if(NOT qm_changelog_head MATCHES "^qmlaser \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/linux/changelog: the first entry is not version ${PROJECT_VERSION}; add one")
endif()
file(STRINGS ${qm_linux}/${qm_app_id}.metainfo.xml qm_release REGEX "<release " LIMIT_COUNT 1)
if(NOT qm_release MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "packaging/linux/${qm_app_id}.metainfo.xml: the first release is not version ${PROJECT_VERSION}; add one")
endif()

# The link in bin/, made in the build tree and installed as a link.
file(MAKE_DIRECTORY ${qm_package_dir})
file(REMOVE ${qm_package_dir}/qmlaser)
file(CREATE_LINK ../${qm_private_dir}/QmLaser ${qm_package_dir}/qmlaser SYMBOLIC)

# The changelog and the manual page, compressed as Debian expects (gzip -9,
# without name or time stamp).
find_program(QM_GZIP gzip REQUIRED)
set(qm_compressed)
foreach(file changelog qmlaser.1)
  add_custom_command(
    OUTPUT ${qm_package_dir}/${file}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${qm_linux}/${file} ${qm_package_dir}/${file}
    COMMAND ${QM_GZIP} -9nf ${qm_package_dir}/${file}
    DEPENDS ${qm_linux}/${file}
    COMMENT "Compressing ${file} for the Linux package"
    VERBATIM)
  list(APPEND qm_compressed ${qm_package_dir}/${file}.gz)
endforeach()
add_custom_target(linux_package_files ALL DEPENDS ${qm_compressed} ${QM_ICON_FILES})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS QmLaser RUNTIME DESTINATION ${qm_private_dir})
# A library that is loaded, not run: no execute bit (Debian's rule).
install(TARGETS QmParam LIBRARY DESTINATION ${qm_private_dir}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(PROGRAMS ${qm_package_dir}/qmlaser DESTINATION bin)
install(FILES ${qm_linux}/${qm_app_id}.desktop DESTINATION share/applications)
install(FILES ${qm_linux}/${qm_app_id}.metainfo.xml DESTINATION share/metainfo)
foreach(size IN LISTS QM_ICON_SIZES)
  install(FILES ${QM_ICON_DIR}/qmlaser-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${qm_app_id}.png)
endforeach()
install(FILES ${qm_package_dir}/qmlaser.1.gz DESTINATION share/man/man1)
install(FILES ${qm_linux}/copyright ${qm_package_dir}/changelog.gz DESTINATION share/doc/qmlaser)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qmlaser)
set(CPACK_PACKAGE_VENDOR Velquist)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "controller of a laser machine that carves seals")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"The operator drops seal images (1-bit BMP files) into an input folder and
places the blank in the jig; QmLaser turns each image into the machine's
commands on a serial line (19200 baud, 8N1). One window holds the image queue
and the automatic mode, positioning and calibration, the carving parameters
and the engraving jobs (vertical and slope carving, a demo seal, a light-spot
test).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries: dpkg-shlibdeps reads them from the program and QmParam.so.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not libraries, so not found by dpkg-shlibdeps, and named by hand: the
# fonts the window's captions ("AR PL UMing TW") and the demo seal ("AR PL
# UKai TW") are set in; without a Chinese font the captions show boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-uming, fonts-arphic-ukai")
include(CPack)
