# make package: a Debian package of what `make install` installs, under /usr.
# Its library dependencies come from dpkg-shlibdeps (Debian's dpkg-dev).

# The maintainer, the licence and the addresses: cmake/Release.cmake.

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "oppsett")
set(CPACK_PACKAGE_VENDOR "Tovaldir")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${OPPSETT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bruker oppsett, innstillingene til forretningssystemet")
set(CPACK_PACKAGE_DESCRIPTION
    "Bruker oppsett er innstillingsprogrammet til et norsk forretningssystem for\n\
små firma. Det leser og skriver den felles innstillingsfilen TOVALDIR.INI,\n\
viser hver innstilling på elleve faner i ett vindu, redigerer standardtekstene\n\
og sender oppsettet til en konfigurasjonsserver over FTP og henter det derfra.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OPPSETT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${OPPSETT_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries come from dpkg-shlibdeps, libcurl's from the transfer library
# (src/platform/net/curllibrary.cpp) that the program opens on the first transfer.
# The Qt platform plugins (xcb, wayland, offscreen) are loaded at run time, so
# no library names them: libqt6gui6 only recommends them, and the program
# cannot open a window without one. The forms are laid out for the widths of
# Liberation Sans (src/platform/gui/fonts.cpp); without it they still show every
# text whole, in smaller type where needed. Qt's own Nynorsk texts are the
# fallback of the program's Bokmål ones; the theme is where the icons go.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2 | fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, qt6-translations-l10n")

include(CPack)
