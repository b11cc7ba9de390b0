# `cmake --install` lays out a complete program folder. The program keeps its settings, exports and live
# updates beside its executable, so an installed copy is one folder of its own: the programs, the sample
# layouts, the icon, a menu entry, an autostart entry and a systemd user unit.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX /opt/zelvan-vodo CACHE PATH "Program folder of an installed copy" FORCE)
endif()
option(ZELVAN_SYSTEM_INTEGRATION
       "Also place the menu entry, the icons and the user unit where the desktop and systemd look (package)" OFF)

# The entries below name the program by its path; a prefix the desktop or systemd would read differently
# is refused before anything is installed.
install(CODE [[
    if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}" OR CMAKE_INSTALL_PREFIX MATCHES "[\"\\$`%\n]")
        message(FATAL_ERROR "Install prefix '${CMAKE_INSTALL_PREFIX}': the program folder must be an absolute "
                            "path without quotes, backslashes, '$', '`', '%' or line breaks")
    endif()
]])

install(TARGETS ZelvanVODO DESTINATION .)
foreach(companion ZelvanUpdater zelvan-report)
    if(TARGET ${companion})
        install(TARGETS ${companion} DESTINATION .)
    endif()
endforeach()
if(EXISTS ${PROJECT_SOURCE_DIR}/layouts)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/layouts/ DESTINATION Rapporten)
endif()
# The folders the program and its live update write into exist from the start, so that a package can
# hand them to the group of office users (see packaging/postinst.in).
foreach(folder Rapporten Export Backups TempDownloads VODO VODO/LOGS VODO/PDF VODO/Taken)
    install(DIRECTORY DESTINATION ${folder})
endforeach()

# The icon: one hand-written SVG, and the PNG sizes of the icon theme drawn from it at build time, so the
# pictures can never drift apart from their source.
find_program(ZELVAN_RSVG_CONVERT rsvg-convert)
if(NOT ZELVAN_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) draws the icons: run scripts/setup")
endif()
set(icon_svg ${PROJECT_SOURCE_DIR}/packaging/zelvan-vodo.svg)
set(icon_theme ${PROJECT_BINARY_DIR}/icons/hicolor)
configure_file(${icon_svg} ${icon_theme}/scalable/apps/zelvan-vodo.svg COPYONLY)
set(icon_pngs)
foreach(size 16 22 24 32 48 64 128 256)
    set(png ${icon_theme}/${size}x${size}/apps/zelvan-vodo.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_theme}/${size}x${size}/apps
        COMMAND ${ZELVAN_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${icon_svg}
        DEPENDS ${icon_svg}
        VERBATIM)
    list(APPEND icon_pngs ${png})
endforeach()
add_custom_target(zelvan_icons ALL DEPENDS ${icon_pngs})
install(DIRECTORY ${icon_theme} DESTINATION share/icons)

# The menu entry, the autostart entry and the user unit name the program by the folder it is installed
# in, which is only known at install time (`cmake --install --prefix`, a package's staging folder).
install(CODE "
    set(ZELVAN_PACKAGING_DIR [[${PROJECT_SOURCE_DIR}/packaging]])
    set(ZELVAN_ENTRY_DIR [[${PROJECT_BINARY_DIR}/entries]])
    set(ZELVAN_SYSTEM_INTEGRATION ${ZELVAN_SYSTEM_INTEGRATION})")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ZelvanInstallEntries.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/ZelvanPackage.cmake)

if(ZELVAN_SYSTEM_INTEGRATION)
    install(DIRECTORY ${icon_theme} DESTINATION /usr/share/icons)
    # A Debian package documents its copyright and its changes, the latter compressed the way Debian's
    # tools expect (gzip -9, without name and time stamp, so that the same text gives the same file).
    set(doc_dir ${PROJECT_BINARY_DIR}/doc)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${doc_dir}/changelog @ONLY)
    add_custom_command(OUTPUT ${doc_dir}/changelog.gz
        COMMAND gzip -9n --force --keep ${doc_dir}/changelog
        DEPENDS ${doc_dir}/changelog
        VERBATIM)
    add_custom_target(zelvan_changelog ALL DEPENDS ${doc_dir}/changelog.gz)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${doc_dir}/changelog.gz
            DESTINATION /usr/share/doc/zelvan-vodo)
endif()
