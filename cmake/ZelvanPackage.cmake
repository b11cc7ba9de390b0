# `cpack` (scripts/package) turns the installed program folder into a Debian package. dpkg-shlibdeps finds
# the libraries the programs link; what they load at run time it cannot see, so that is listed here: the
# ODBC driver manager with the SQL Server and SQLite drivers, Qt's SQL drivers and platform plugins, the
# fonts that stand in for Arial, and adduser for the group the installation creates.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvan-vodo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Viruv)
set(ZELVAN_PACKAGE_MAINTAINER "Viruv <support@viruv.example>" CACHE STRING
    "Maintainer of the Debian package: name and e-mail address")
set(CPACK_PACKAGE_CONTACT "${ZELVAN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zelvan Transparantie: mails the reports of subscriptions on time")
# Debian shows each line as it is: at most 80 characters a line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Finds the due report subscriptions in the company database, exports each
report as a PDF and mails it with its covering letter. Runs in the system tray
of a desktop session or as a systemd user service.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "unixodbc, tdsodbc, libsqliteodbc, libqt6sql6-odbc, libqt6sql6-sqlite, qt6-qpa-plugins, fonts-liberation2, fontconfig, adduser")

# Staged with DESTDIR, so that the program folder keeps its real path inside the entries and the unit, and
# the system entries land under /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/packaging/postinst.in ${PROJECT_BINARY_DIR}/debian/postinst @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Without symbols; the version section stays, as strip keeps every allocated section.
set(CPACK_STRIP_FILES ON)
include(CPack)
