# What an installed Quorrel is, and its Debian package (`cpack -G DEB`, run by
# scripts/package.sh). Under the prefix (/usr in the package):
#   bin/quorrel
#   share/quorrel/               info.json, the TV packages, installed-by-package
#   share/applications/quorrel.desktop, share/metainfo/…, the hicolor icon,
#   share/man/man1/quorrel.1.gz, share/doc/quorrel/{copyright,changelog.gz}
#   share/keyrings/quorrel-archive-keyring.gpg and share/quorrel/quorrel.sources
#     (the apt source that postinst puts in /etc/apt/sources.list.d), when the
#     build names a web base and the maker's archive key
# The self-updating bundle (scripts/bundle.sh) is packed without these rules.

set(QRL_APK_DIR "" CACHE PATH "Folder holding Brevant.apk and TicaraClock.apk to install with the app")
option(QRL_DEB_PACKAGE "Mark the installed copy as one the package manager updates" OFF)
set(QRL_ARCHIVE_KEYRING "" CACHE FILEPATH "The maker's apt archive public key, binary OpenPGP (gpg --export)")

# The Debian release the package is built on. A package names that release's
# libraries (Debian 13 renamed many, libqt6core6t64), so the site keeps one
# build per release: its version carries the release (1.0.0+deb13) and its apt
# source names that release's suite.
file(STRINGS /etc/os-release os_release REGEX "^(ID|VERSION_ID|VERSION_CODENAME)=")
set(os_id "")
set(os_version "")
set(os_codename "")
foreach(line IN LISTS os_release)
  string(REGEX REPLACE "^([A-Z_]+)=\"?([^\"]*)\"?$" "\\1;\\2" pair "${line}")
  list(GET pair 0 key)
  list(GET pair 1 value)
  if(key STREQUAL "ID")
    set(os_id "${value}")
  elseif(key STREQUAL "VERSION_ID")
    set(os_version "${value}")
  elseif(key STREQUAL "VERSION_CODENAME")
    set(os_codename "${value}")
  endif()
endforeach()
if(os_id STREQUAL "debian" AND os_version MATCHES "^[0-9]+$")
  set(release_suffix "+deb${os_version}")
else()
  set(release_suffix "")
endif()
set(QRL_APT_SUITE "${os_codename}")
set(QRL_DEB_VERSION "${PROJECT_VERSION}${release_suffix}")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(staged ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${staged})

install(TARGETS quorrel RUNTIME DESTINATION bin)
install(FILES ${QRL_RESOURCES_DIR}/info.json DESTINATION share/quorrel)
foreach(apk Brevant.apk TicaraClock.apk)
  if(QRL_APK_DIR AND EXISTS ${QRL_APK_DIR}/${apk})
    install(FILES ${QRL_APK_DIR}/${apk} DESTINATION share/quorrel)
  endif()
endforeach()
if(QRL_DEB_PACKAGE)
  # Read by the app: updates come through apt, not from the app itself.
  file(TOUCH ${staged}/installed-by-package)
  install(FILES ${staged}/installed-by-package DESTINATION share/quorrel)

  include(${packaging}/AptSource.cmake)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
  quorrel_apt_source("${QRL_WEB_BASE}" "${arch}" "${QRL_APT_SUITE}" source)
  if(source AND (NOT QRL_ARCHIVE_KEYRING OR NOT EXISTS "${QRL_ARCHIVE_KEYRING}"))
    message(WARNING "No archive key (QRL_ARCHIVE_KEYRING): the package names no apt source, so apt will not update it.")
  elseif(source)
    # apt reads a .gpg keyring as binary OpenPGP: a public key packet first.
    file(READ ${QRL_ARCHIVE_KEYRING} first LIMIT 1 HEX)
    if(NOT first MATCHES "^(98|99|c6)$")
      message(FATAL_ERROR "${QRL_ARCHIVE_KEYRING} is not a binary OpenPGP public key (make it with gpg --export).")
    endif()
    file(WRITE ${staged}/quorrel.sources "${source}")
    install(FILES ${staged}/quorrel.sources DESTINATION share/quorrel)
    install(FILES ${QRL_ARCHIVE_KEYRING} DESTINATION share/keyrings RENAME quorrel-archive-keyring.gpg)
  endif()
endif()

install(FILES ${packaging}/quorrel.desktop DESTINATION share/applications)
install(FILES ${packaging}/app.quorrel.Quorrel.metainfo.xml DESTINATION share/metainfo)
install(FILES ${packaging}/icons/quorrel.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${packaging}/icons/hicolor/${size}x${size}/apps/quorrel.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian keeps manual pages and the changelog compressed, without timestamps.
string(TIMESTAMP QRL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${packaging}/changelog.in ${staged}/changelog @ONLY)
execute_process(COMMAND gzip -9n -c ${staged}/changelog OUTPUT_FILE ${staged}/changelog.gz)
execute_process(COMMAND gzip -9n -c ${packaging}/quorrel.1 OUTPUT_FILE ${staged}/quorrel.1.gz)
install(FILES ${staged}/quorrel.1.gz DESTINATION share/man/man1)
install(FILES ${packaging}/copyright ${staged}/changelog.gz DESTINATION share/doc/quorrel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorrel)
set(CPACK_DEBIAN_PACKAGE_VERSION ${QRL_DEB_VERSION})
set(CPACK_PACKAGE_VENDOR Quorrel)
set(CPACK_PACKAGE_CONTACT "Quorrel <support@quorrel.app>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "look after the family's Android TV from the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorrel manages the family's Android TV over the home network through adb:
it installs the study lock (the child answers questions before watching),
writes question banks with an AI service, blocks ads, sets a quiz or clock
screensaver and plays music on the TV. Its window is in Simplified Chinese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QRL_WEB_BASE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# adb 34 pairs with a TV's 无线调试 code (Debian 13's own; for Debian 12 the
# maker's bookworm suite carries Debian's bookworm-backports build, see
# scripts/release.sh); dpkg-shlibdeps' libraries are added to these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adb (>= 1:34), fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging}/postinst ${packaging}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
