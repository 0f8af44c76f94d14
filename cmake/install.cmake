# What `cmake --install` puts in place: the DPX library as a CMake package
# (its public headers, the static library, the package configuration), both
# programs, and the plug-ins with the OS stand-in they link.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(KESTRIX_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kestrix)

set_target_properties(kestrix_dpx PROPERTIES EXPORT_NAME dpx)
install(TARGETS kestrix_dpx EXPORT KestrixTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/dpx/include/dpx
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(EXPORT KestrixTargets NAMESPACE Kestrix:: DESTINATION ${KESTRIX_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KestrixConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
    ${PROJECT_SOURCE_DIR}/cmake/KestrixConfig.cmake
    ${PROJECT_SOURCE_DIR}/cmake/kestrix_openexr_thread.cmake
    ${PROJECT_BINARY_DIR}/KestrixConfigVersion.cmake
  DESTINATION ${KESTRIX_PACKAGE_DIR})

# kestrix-host loads the plug-ins from its own folder, so they go beside it;
# the stand-in is a shared library both of them find relative to themselves.
install(TARGETS kestrix-dpx kestrix-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kestrix_8bi kestrix_aex kestrix_prm LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kestrix_win32 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
set_target_properties(kestrix-host kestrix_8bi kestrix_aex kestrix_prm PROPERTIES
  INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
