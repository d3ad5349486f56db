# Who releases the program, under what licence, and where it lives on the
# net: the package (cmake/Packaging.cmake), its copyright file and the
# AppStream metainfo (data/) take them from here.

set(OPPSETT_PACKAGE_MAINTAINER "Tovaldir <post@tovaldir.no>" CACHE STRING
    "The Maintainer field of the Debian package, and the changelog's signature")
# No licence has been chosen yet: all rights reserved. Whoever releases the
# program sets the real one here, as an SPDX identifier (GPL-3+, MIT, ...);
# a licence Debian keeps in /usr/share/common-licenses is named from there.
set(OPPSETT_LICENSE "LicenseRef-proprietary" CACHE STRING
    "The program's licence (SPDX identifier) in the copyright file and the metainfo")
set(OPPSETT_COPYRIGHT "2011-2026 Tovaldir" CACHE STRING
    "The years and holder of the copyright, for the copyright file")
set(OPPSETT_HOMEPAGE "https://www.tovaldir.no/" CACHE STRING
    "The program's home page, named by the metainfo and the package")
set(OPPSETT_HELP_URL "https://www.tovaldir.no/oppsett/" CACHE STRING
    "Where the program's README (its help) is published, for the metainfo")
set(OPPSETT_BUGTRACKER_URL "https://www.tovaldir.no/oppsett/feil/" CACHE STRING
    "Where faults are reported (SECURITY.md says how), for the metainfo")
set(OPPSETT_SCREENSHOTS_URL "https://www.tovaldir.no/oppsett/skjermbilder/" CACHE STRING
    "Where the metainfo's screenshots (docs/pages/liberation/*.png) are published")
