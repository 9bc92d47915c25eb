# The Debian package: korvell_<version>_amd64.deb with what the install rules put in place and
# nothing else. Its dependencies are the libraries the binaries link (dpkg-shlibdeps) and what
# the program needs at run time that no library names.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvell developers")
set(CPACK_PACKAGE_CONTACT "Korvell developers <korvell@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitor for the SV-4405 pulse sensor on a serial port")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary on the first line itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Korvell shows the pulse waveform and the static pressure measured by an
SV-4405 pulse sensor attached to a serial port, in an oscilloscope-like view
with the latest pressure as a large number beside it. It zeroes the sensor
and sends it a calibration coefficient.
.
The package also holds korvell-sensor-sim, which plays the sensor on a
pseudo-terminal so that Korvell can be tried without one.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's window-system plugins (a library recommends them, none depends on them), the CJK font
# of the dialogs and Qt's SQLite driver, a plugin no library names, for the store of takes; a
# real Tahoma for the pressure readout and the PostgreSQL driver for a clinic's shared database
# are welcome but not needed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-zenhei, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, libqt6sql6-psql")
# Files and directories as root owns them, control files with the modes Debian expects.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
