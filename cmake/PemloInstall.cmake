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
# The prefix relative to the file itself, so that any install prefix holds.
file(RELATIVE_PATH PEMLO_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(cmake/pemlo.pc.in ${PROJECT_BINARY_DIR}/pemlo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pemlo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# ---------------------------------------------------------------- tools
foreach(tool pemlo-grow pemlo-check pemlo-fit pemlo-light)
  if(TARGET ${tool})
    set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/${PEMLO_PLUGIN_FROM_PROGRAM}")
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()

# ---------------------------------------------------------------- data and docs
install(FILES examples/pemlo.param DESTINATION ${PEMLO_INSTALL_DATADIR}/examples COMPONENT data)
install(DIRECTORY examples/python DESTINATION ${PEMLO_INSTALL_DATADIR}/examples COMPONENT data)
install(DIRECTORY tests/data/wheat-midribs DESTINATION ${PEMLO_INSTALL_DATADIR}/data COMPONENT data)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
install(FILES README.md LICENSE NOTICE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)

# ---------------------------------------------------------------- Python
# The package folder holds the module, the plug-in and the libraries they need,
# so that it works wherever it is put (a prefix, a virtual environment).
if(TARGET _pemlo)
  if(NOT DEFINED PEMLO_INSTALL_PYTHONDIR)
    # Debian's python3 searches lib/python3.X/dist-packages under /usr and /usr/local.
    execute_process(COMMAND ${PEMLO_PYTHON} -c "import sys; print('%d.%d' % sys.version_info[:2])"
      OUTPUT_VARIABLE pemlo_python_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(PEMLO_INSTALL_PYTHONDIR lib/python${pemlo_python_version}/dist-packages)
  endif()
  set(PEMLO_INSTALL_PYTHONDIR ${PEMLO_INSTALL_PYTHONDIR} CACHE STRING "Folder the pemlo package goes into, relative to the prefix")
  set_target_properties(_pemlo PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS _pemlo LIBRARY DESTINATION ${PEMLO_INSTALL_PYTHONDIR}/pemlo COMPONENT python)
  install(DIRECTORY python/pemlo/ DESTINATION ${PEMLO_INSTALL_PYTHONDIR}/pemlo COMPONENT python
    FILES_MATCHING PATTERN "*.py")
  install(FILES $<TARGET_FILE:Pemlo> $<TARGET_FILE:FelkanCore> $<TARGET_FILE:TovrSimMod>
    DESTINATION ${PEMLO_INSTALL_PYTHONDIR}/pemlo COMPONENT python)
  install(FILES examples/pemlo.param DESTINATION ${PEMLO_INSTALL_PYTHONDIR}/pemlo/examples COMPONENT python)
endif()

# ---------------------------------------------------------------- Debian package
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pemlo)
set(CPACK_PACKAGE_VENDOR "The Pemlo developers")
set(CPACK_PACKAGE_CONTACT "The Pemlo developers <pemlo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= 3.11), python3-numpy")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)
