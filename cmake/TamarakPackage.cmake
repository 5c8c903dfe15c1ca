# What `cmake --install` puts under the prefix besides the programs: the
# library and its headers, a CMake package (find_package(Tamarak) gives
# Tamarak::tamarak) and a pkg-config file (tamarak.pc).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TAMARAK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tamarak)

install(TARGETS tamarak EXPORT TamarakTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tamarak DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h" PATTERN "*.def")
install(EXPORT TamarakTargets NAMESPACE Tamarak:: DESTINATION ${TAMARAK_CMAKE_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TamarakConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TamarakConfig.cmake INSTALL_DESTINATION ${TAMARAK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TamarakConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TamarakConfig.cmake ${PROJECT_BINARY_DIR}/TamarakConfigVersion.cmake
  DESTINATION ${TAMARAK_CMAKE_DIR})

file(RELATIVE_PATH TAMARAK_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" TAMARAK_PC_TO_PREFIX "${TAMARAK_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/tamarak.pc.in ${PROJECT_BINARY_DIR}/tamarak.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tamarak.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
