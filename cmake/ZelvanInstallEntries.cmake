# Runs at install time (ZelvanInstall.cmake passes ZELVAN_PACKAGING_DIR, ZELVAN_ENTRY_DIR and
# ZELVAN_SYSTEM_INTEGRATION): writes the menu entry, the autostart entry and the user unit for the folder the
# program is being installed in and installs them under its share/ folder, and, for a package, also where the
# desktop menu and systemd find them.
set(ZELVAN_PREFIX "${CMAKE_INSTALL_PREFIX}")
if(ZELVAN_SYSTEM_INTEGRATION)
    # The icons are in the system's icon theme as well: the theme picks the size that fits.
    set(ZELVAN_ICON zelvan-vodo)
else()
    set(ZELVAN_ICON "${ZELVAN_PREFIX}/share/icons/hicolor/scalable/apps/zelvan-vodo.svg")
endif()

# A macro, not a function: file(INSTALL) records what it installs in the install manifest of this scope.
macro(zelvan_install_entry entry system_folder)
    configure_file(${ZELVAN_PACKAGING_DIR}/${entry}.in ${ZELVAN_ENTRY_DIR}/${entry} @ONLY)
    get_filename_component(entry_folder ${entry} DIRECTORY)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/${entry_folder}" TYPE FILE
         FILES ${ZELVAN_ENTRY_DIR}/${entry})
    if(ZELVAN_SYSTEM_INTEGRATION AND NOT "${system_folder}" STREQUAL "")
        file(INSTALL DESTINATION "${system_folder}" TYPE FILE FILES ${ZELVAN_ENTRY_DIR}/${entry})
    endif()
endmacro()

zelvan_install_entry(applications/zelvan-vodo.desktop /usr/share/applications)
# Autostart is each user's choice: the entry is copied into ~/.config/autostart/, never started for everyone.
zelvan_install_entry(autostart/zelvan-vodo.desktop "")
zelvan_install_entry(systemd/user/zelvan-vodo.service /usr/lib/systemd/user)
