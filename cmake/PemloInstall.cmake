# Installing and packaging: cmake --install, find_package(Pemlo), pkg-config and a Debian package.
#
# Components: plugin (libPemlo.so.0 with the stand-in host libraries it needs),
# tools (pemlo-grow, pemlo-check, pemlo-fit), python (the pemlo package),
# development (headers, the model's archive, the CMake and pkg-config files),
# data (the example, the measured midribs) and docs.
include(CMakePackageConfigHelpers)

# ---------------------------------------------------------------- plug-in
install(TARGETS Pemlo TovrSimMod
  LIBRARY DESTINATION ${PEMLO_INSTALL_PLUGINDIR} COMPONENT plugin NAMELINK_COMPONENT development)
install(TARGETS FelkanCore EXPORT PemloTargets
  LIBRARY DESTINATION ${PEMLO_INSTALL_PLUGINDIR} COMPONENT plugin NAMELINK_COMPONENT development)

# ---------------------------------------------------------------- development
install(TARGETS pemlo_framework pemlo_model EXPORT PemloTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pemlo)
install(DIRECTORY framework model DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pemlo COMPONENT development
  FILES_MATCHING PATTERN "*.h")
# The host classes the framework names, as the stand-in host declares them.
install(FILES host/felkanMutex.h host/Matrix4.h host/Vector3.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pemlo/host COMPONENT development)
install(EXPORT PemloTargets NAMESPACE Pemlo:: DESTINATION ${PEMLO_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(cmake/PemloConfig.cmake.in ${PROJECT_BINARY_DIR}/PemloConfig.cmake
  INSTALL_DESTINATION ${PEMLO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PemloConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/PemloConfig.cmake ${PROJECT_BINARY_DIR}/PemloConfigVersion.cmake
  DESTINATION ${PEMLO_INSTALL_CMAKEDIR} COMPONENT development)
# The pkg-config file names the include folder and the library, nothing more: a
# consumer chooses its own language level and floating-point flags
# (docs/install.md). It goes in the multiarch folder where the system has one,
# which pkg-config searches under /usr and /usr/local alike; its prefix is
# relative to the file itself, so that any install prefix holds.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_INSTALL_LIBDIR MATCHES "/")
  set(PEMLO_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig)
else()
  set(PEMLO_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
file(RELATIVE_PATH PEMLO_PC_TO_PREFIX /${PEMLO_INSTALL_PKGCONFIGDIR} /)
configure_file(cmake/pemlo.pc.in ${PROJECT_BINARY_DIR}/pemlo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pemlo.pc DESTINATION ${PEMLO_INSTALL_PKGCONFIGDIR} COMPONENT development)

# ---------------------------------------------------------------- tools
foreach(tool pemlo-grow pemlo-check pemlo-fit pemlo-light)
  if(TARGET ${tool})
    set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/${PEMLO_PLUGIN_FROM_PROGRAM}")
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()

# ---------------------------------------------------------------- data and docs
# The documentation folder as Debian names it: the package's name in lowercase.
set(PEMLO_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/pemlo CACHE STRING "Documentation folder, relative to the prefix")
install(FILES examples/pemlo.param DESTINATION ${PEMLO_INSTALL_DATADIR}/examples COMPONENT data)
install(DIRECTORY examples/python DESTINATION ${PEMLO_INSTALL_DATADIR}/examples COMPONENT data)
install(DIRECTORY tests/data/wheat-midribs DESTINATION ${PEMLO_INSTALL_DATADIR}/data COMPONENT data)
install(DIRECTORY docs/ DESTINATION ${PEMLO_INSTALL_DOCDIR} COMPONENT docs)
# The licences are in the copyright file; the notice stays, as the licence asks.
install(FILES README.md NOTICE DESTINATION ${PEMLO_INSTALL_DOCDIR} COMPONENT docs)

# The copyright file in Debian's machine-readable form: the project's licence by
# reference to the system's copy, the midribs' licence in full from the file
# shipped beside them.
file(READ ${PROJECT_SOURCE_DIR}/tests/data/wheat-midribs/LICENSE.txt pemlo_cecill_c)
string(REGEX REPLACE "[ \t\r]+\n" "\n" pemlo_cecill_c "${pemlo_cecill_c}")
string(STRIP "${pemlo_cecill_c}" pemlo_cecill_c)
string(REPLACE "\n" "\n " pemlo_cecill_c "${pemlo_cecill_c}")
string(REPLACE "\n \n" "\n .\n" pemlo_cecill_c "${pemlo_cecill_c}")
string(REPLACE "\n \n" "\n .\n" pemlo_cecill_c "${pemlo_cecill_c}")
set(PEMLO_MIDRIB_LICENCE " ${pemlo_cecill_c}")
configure_file(packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/data/wheat-midribs/LICENSE.txt)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${PEMLO_INSTALL_DOCDIR} COMPONENT docs)

# The changelog and the manual pages, compressed as Debian keeps them (gzip -9n:
# no name or time inside, so the same sources give the same bytes).
find_program(PEMLO_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${PEMLO_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
set(pemlo_packaging_files ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${PEMLO_INSTALL_DOCDIR} COMPONENT docs)

# A manual page for each program, made by help2man from its --help and
# --version; the date in them is the changelog's, not the build's.
find_program(PEMLO_HELP2MAN help2man)
set(pemlo_man_names
  "pemlo-grow=grow a demo plant with the Pemlo plug-in and write what grew"
  "pemlo-check=check a Pemlo parameter file with the plug-in's own reader"
  "pemlo-fit=fit the bending law of a Pemlo parameter file to measured midribs"
  "pemlo-light=light the faces of a PLY mesh under a sun and a sky")
if(PEMLO_BUILD_TOOLS AND PEMLO_HELP2MAN)
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog pemlo_changelog_date REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE ".*>  " "" pemlo_changelog_date "${pemlo_changelog_date}")
  execute_process(COMMAND date -d "${pemlo_changelog_date}" +%s
    OUTPUT_VARIABLE pemlo_changelog_epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  foreach(entry IN LISTS pemlo_man_names)
    string(REGEX MATCH "^[^=]*" tool "${entry}")
    string(REGEX REPLACE "^[^=]*=" "" what "${entry}")
    if(NOT TARGET ${tool})
      continue()
    endif()
    set(page ${PROJECT_BINARY_DIR}/packaging/man/${tool}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging/man
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${pemlo_changelog_epoch} LC_ALL=C.UTF-8
        ${PEMLO_HELP2MAN} --no-info --section=1 --name=${what}
        --include=${PROJECT_SOURCE_DIR}/packaging/man-see-also.h2m
        --output=${page} $<TARGET_FILE:${tool}>
      COMMAND ${PEMLO_GZIP} -9nf ${page}
      DEPENDS ${tool} ${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_SOURCE_DIR}/packaging/man-see-also.h2m
      VERBATIM)
    list(APPEND pemlo_packaging_files ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
  endforeach()
elseif(PEMLO_BUILD_TOOLS)
  message(STATUS "help2man not found: the programs are installed without manual pages (tools/setup-machine installs it)")
endif()
add_custom_target(pemlo_packaging_files ALL DEPENDS ${pemlo_packaging_files})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME pemlo COMPONENT docs)

# ---------------------------------------------------------------- Python
# The package folder holds the module, the plug-in and the libraries they need,
# so that it works wherever it is put (a prefix, a virtual environment).
if(TARGET _pemlo)
  execute_process(COMMAND ${PEMLO_PYTHON} -c "import sys; print('%d.%d' % sys.version_info[:2])"
    OUTPUT_VARIABLE pemlo_python_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(PEMLO_INSTALL_PYTHONDIR "" CACHE STRING
    "Folder the pemlo package goes into, relative to the prefix, with its own copies of the plug-in and host libraries; empty: where Debian's python3 looks under the prefix, with links to the plug-in folder")
  if(PEMLO_INSTALL_PYTHONDIR STREQUAL "lib/python${pemlo_python_version}/dist-packages")
    # The fixed default of earlier versions, still in an older build folder's cache.
    set_property(CACHE PEMLO_INSTALL_PYTHONDIR PROPERTY VALUE "")
  endif()
  set_target_properties(_pemlo PROPERTIES INSTALL_RPATH "$ORIGIN")
  if(PEMLO_INSTALL_PYTHONDIR)
    # A folder of its own (pip, a virtual environment): copies, each with the
    # install RUNPATH ($ORIGIN) in place of the build tree's.
    set(pemlo_python_package ${PEMLO_INSTALL_PYTHONDIR}/pemlo)
    install(TARGETS Pemlo FelkanCore TovrSimMod
      LIBRARY DESTINATION ${pemlo_python_package} COMPONENT python NAMELINK_SKIP)
  else()
    # Debian's python3 searches /usr/lib/python3/dist-packages, and
    # lib/python3.X/dist-packages under /usr/local (and any other prefix): the
    # folder is chosen when installing, once the prefix is known.
    install(CODE "
      if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(pemlo_python_dir lib/python3/dist-packages)
      else()
        set(pemlo_python_dir lib/python${pemlo_python_version}/dist-packages)
      endif()" COMPONENT python)
    set(pemlo_python_package "\${pemlo_python_dir}/pemlo")
    # The plug-in and the host libraries once, in the plug-in folder; the
    # package folder links to them.
    install(CODE "
      set(pemlo_package \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${pemlo_python_dir}/pemlo\")
      file(RELATIVE_PATH pemlo_to_plugins \"\${CMAKE_INSTALL_PREFIX}/\${pemlo_python_dir}/pemlo\"
        \"\${CMAKE_INSTALL_PREFIX}/${PEMLO_INSTALL_PLUGINDIR}\")
      file(MAKE_DIRECTORY \"\${pemlo_package}\")
      foreach(library $<TARGET_FILE_NAME:Pemlo> $<TARGET_FILE_NAME:FelkanCore> $<TARGET_FILE_NAME:TovrSimMod>)
        message(STATUS \"Installing: \${pemlo_package}/\${library} -> \${pemlo_to_plugins}/\${library}\")
        file(CREATE_LINK \"\${pemlo_to_plugins}/\${library}\" \"\${pemlo_package}/\${library}\" SYMBOLIC)
      endforeach()" COMPONENT python)
  endif()
  install(TARGETS _pemlo LIBRARY DESTINATION ${pemlo_python_package} COMPONENT python)
  install(DIRECTORY python/pemlo/ DESTINATION ${pemlo_python_package} COMPONENT python
    FILES_MATCHING PATTERN "*.py" PATTERN "*.pyi" PATTERN "py.typed")
  install(FILES examples/pemlo.param DESTINATION ${pemlo_python_package}/examples COMPONENT python)
endif()

# ---------------------------------------------------------------- stripped install
# A stripped install (cmake --install --strip, and the Debian package) strips as
# Debian's packaging does: besides the symbols CMake strips from programs and
# libraries, the compilers' notes, and the model's archive keeps its symbols
# but not its debug information. Last, so that every installed file is listed
# (the list names them without DESTDIR).
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(pemlo_installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      set(pemlo_file \"\$ENV{DESTDIR}\${pemlo_installed}\")
      if(IS_SYMLINK \"\${pemlo_file}\" OR NOT EXISTS \"\${pemlo_file}\")
        continue()
      endif()
      file(READ \"\${pemlo_file}\" pemlo_magic LIMIT 8 HEX)
      if(pemlo_magic MATCHES \"^7f454c46\")
        set(pemlo_strip --remove-section=.comment --remove-section=.note)
      elseif(pemlo_magic STREQUAL \"213c617263683e0a\")
        set(pemlo_strip --strip-debug --remove-section=.comment --remove-section=.note --enable-deterministic-archives)
      else()
        continue()
      endif()
      execute_process(COMMAND \"${CMAKE_STRIP}\" \${pemlo_strip} \"\${pemlo_file}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

# ---------------------------------------------------------------- Debian package
# What a Debian packager asks of a package: the binaries stripped, a short
# synopsis and a description, a reachable maintainer (the project's list), the
# dependencies dpkg-shlibdeps finds plus the Python ones, and no maintainer
# scripts: the plug-in folder is private (found through RUNPATH), so ldconfig
# has nothing to do there.
file(READ ${PROJECT_SOURCE_DIR}/packaging/description.txt pemlo_description)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pemlo)
set(CPACK_PACKAGE_VENDOR "The Pemlo developers")
set(CPACK_PACKAGE_CONTACT "The Pemlo developers <pemlo-devel@lists.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "leaf bending, torsion and shrink plug-in for plant growth")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${pemlo_description}")
# Installed with DESTDIR under the prefix /usr itself, so that the install rules
# that choose a folder by the prefix see the real one.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
if(DEFINED pemlo_python_version)
  # The extension module is built for this one Python version.
  string(REGEX MATCH "^[0-9]+" pemlo_python_major "${pemlo_python_version}")
  string(REGEX REPLACE "^[0-9]+\\." "" pemlo_python_minor "${pemlo_python_version}")
  math(EXPR pemlo_python_next "${pemlo_python_minor} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "python3 (>= ${pemlo_python_version}~), python3 (<< ${pemlo_python_major}.${pemlo_python_next}), python3-numpy")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pandas, python3-matplotlib, python3-distributed")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/shlibdeps.cmake)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)
