# A CPack project configuration file for the package test: the package holds
# what the build tree holds. CPack installs a CMake project by building its
# preinstall target first, which relinks whatever is out of date, while other
# tests run those binaries. The build tree's own install script installs the
# same files without building, into the same prefix, stripped as the package
# is.
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 oppsett_build_tree)
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_INSTALL_SCRIPTS "${oppsett_build_tree}/cmake_install.cmake")
set(CPACK_INSTALL_PREFIX "${CPACK_PACKAGING_INSTALL_PREFIX}")
if(CPACK_STRIP_FILES)
    set(CMAKE_INSTALL_DO_STRIP ON)
endif()
