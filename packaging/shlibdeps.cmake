# Run by CPack once the files are in its staging folder, before the Debian
# package is made: the shared-library dependencies of every program and library
# in it, as dpkg-shlibdeps finds them, are added to the package's Depends.
#
# CPack's own dpkg-shlibdeps step is off because it also writes maintainer
# scripts that call ldconfig whenever a library lies under /usr/lib; the
# plug-in folder /usr/lib/pemlo is private (each file that needs it finds it
# through its RUNPATH), so there is nothing for ldconfig to do.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE candidates LIST_DIRECTORIES false "${stage}/*")
set(objects)
foreach(f IN LISTS candidates)
  if(IS_SYMLINK "${f}" OR f MATCHES "\\.a$")
    continue()
  endif()
  file(READ "${f}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND objects "-e${f}")
  endif()
endforeach()
if(NOT objects)
  message(FATAL_ERROR "shlibdeps: no program or library in ${stage}")
endif()
file(GLOB_RECURSE plugin_folders LIST_DIRECTORIES true "${stage}/*/lib/pemlo")
set(private)
foreach(d IN LISTS plugin_folders)
  if(IS_DIRECTORY "${d}")
    list(APPEND private "-l${d}")
  endif()
endforeach()

# dpkg-shlibdeps reads debian/control from its working folder.
set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps -O --ignore-missing-info ${private} ${objects}
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE found ERROR_VARIABLE complaints RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "shlibdeps: dpkg-shlibdeps failed (${status}):\n${complaints}")
endif()
string(REGEX MATCH "shlibs:Depends=([^\n]*)" _ "${found}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "shlibdeps: dpkg-shlibdeps named no dependency:\n${found}${complaints}")
endif()
if(CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()
message(STATUS "shlibdeps: Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
