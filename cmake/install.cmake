# Install rules.
include(GNUInstallDirs)

# The installed program finds its read-only data relative to its own folder, so the package works
# under any prefix (and from an unpacked package).
set(QUENBAL_DATA_DIR "${CMAKE_INSTALL_DATADIR}/quenbal")
file(RELATIVE_PATH QUENBAL_BIN_TO_DATA "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/quenbal")
configure_file(${PROJECT_SOURCE_DIR}/cmake/install_layout.h.in
               ${PROJECT_BINARY_DIR}/generated/quenbal/install_layout.h @ONLY)
