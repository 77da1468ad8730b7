# The Debian package, made by CPack from the install rules (see scripts/package,
# which builds it with Debian's compiler flags and checks it with lintian).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skelmar-ide)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SKELMAR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "workspace manager showing git repositories as a graph")
set(CPACK_PACKAGE_DESCRIPTION "\
Skelmar IDE is the desktop window of the Skelmar workspace manager. It draws
the workspace in the folder where it was started as a graph of its nodes,
each node a git repository with its branch, its changes and its
dependencies, and runs the workspace commands: sign in, list and switch
workspaces, clone with progress, pull, commit, diff and node actions.

Every command is carried out by the skelmar command-line tool next to the
program. This package ships a stand-in tool that works on local git
repositories, with a portal that is a plain folder.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Stripping and lintian's overrides: package_staging.cmake, on the staged files.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_staging.cmake)
set(CPACK_SKELMAR_STRIP ${CMAKE_STRIP})
set(CPACK_SKELMAR_LINTIAN_OVERRIDES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # skelmar-ide_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SKELMAR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries come from dpkg-shlibdeps over the built programs; the
# stand-in tool runs git for every workspace command.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "git")

include(CPack)
