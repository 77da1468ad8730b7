# Run by CPack on the staged package, before it is packed: what only the
# Debian package needs, which a plain `cmake --install` leaves out.
# - The programs stripped as Debian's own tools strip them (dh_strip): debug
#   symbols and the compilers' .comment and .note sections go.
# - lintian's overrides, each with the reason it is not a fault.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  file(READ "${path}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")  # an ELF file
    execute_process(COMMAND "${CPACK_SKELMAR_STRIP}" --remove-section=.comment --remove-section=.note "${path}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "strip failed on ${path}")
    endif()
  endif()
endforeach()

set(share "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share")
file(MAKE_DIRECTORY "${share}/lintian/overrides")
file(COPY_FILE "${CPACK_SKELMAR_LINTIAN_OVERRIDES}" "${share}/lintian/overrides/${CPACK_PACKAGE_NAME}")
# Modes set here, not left to the umask of whoever builds.
file(CHMOD "${share}/lintian" "${share}/lintian/overrides" PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${share}/lintian/overrides/${CPACK_PACKAGE_NAME}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
