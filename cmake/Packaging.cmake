# Installation layout and the Debian packages: `tilva` (the application, its menu entry, icons,
# metadata and the licences of what it bundles) and `tilva-sync-server` (the reference
# synchronisation service with its systemd unit). `make package` runs CPack over this.
include(GNUInstallDirs)

set(TILVA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging/linux)
set(TILVA_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tilva.com")

install(TARGETS tilva RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tilva)
install(TARGETS tilva-sync-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT sync-server)

install(FILES ${TILVA_PACKAGING_DIR}/com.tilva.pos.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT tilva)
configure_file(${TILVA_PACKAGING_DIR}/com.tilva.pos.metainfo.xml.in
               ${TILVA_PACKAGING_OUT}/com.tilva.pos.metainfo.xml @ONLY)
install(FILES ${TILVA_PACKAGING_OUT}/com.tilva.pos.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT tilva)

foreach(size 16 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/appicon/tilva-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME com.tilva.pos.png COMPONENT tilva)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME com.tilva.pos.svg COMPONENT tilva)

# gzip -9n, as Debian compresses its documentation: best compression, no name or time stamp.
find_program(TILVA_GZIP gzip REQUIRED)
function(tilva_gzip file)
    execute_process(COMMAND ${TILVA_GZIP} -9nf ${file} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${file} failed")
    endif()
endfunction()

# Debian wants each package's copyright and a compressed changelog in its doc folder.
function(tilva_package_docs package component copyright)
    set(PACKAGE ${package})
    configure_file(${TILVA_PACKAGING_DIR}/changelog.in ${TILVA_PACKAGING_OUT}/${package}/changelog
                   @ONLY)
    tilva_gzip(${TILVA_PACKAGING_OUT}/${package}/changelog)
    install(FILES ${copyright} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
            RENAME copyright COMPONENT ${component})
    install(FILES ${TILVA_PACKAGING_OUT}/${package}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()
tilva_package_docs(tilva tilva ${TILVA_PACKAGING_DIR}/copyright)
tilva_package_docs(tilva-sync-server sync-server ${TILVA_PACKAGING_DIR}/copyright-sync-server)
install(FILES ${PROJECT_SOURCE_DIR}/assets/fonts/OFL.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tilva/fonts COMPONENT tilva)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tilva/icons COMPONENT tilva)

# The French pages under man/fr, the English ones where man looks without a French locale.
foreach(page tilva tilva-sync-server)
    if(page STREQUAL "tilva")
        set(component tilva)
    else()
        set(component sync-server)
    endif()
    foreach(lang fr en)
        configure_file(${TILVA_PACKAGING_DIR}/man/${lang}/${page}.1
                       ${TILVA_PACKAGING_OUT}/man/${lang}/${page}.1 COPYONLY)
        tilva_gzip(${TILVA_PACKAGING_OUT}/man/${lang}/${page}.1)
    endforeach()
    install(FILES ${TILVA_PACKAGING_OUT}/man/fr/${page}.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/fr/man1 COMPONENT ${component})
    install(FILES ${TILVA_PACKAGING_OUT}/man/en/${page}.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endforeach()

# Lintian reads French words of the pages and the program as misspelt English ones.
install(FILES ${TILVA_PACKAGING_DIR}/lintian/tilva
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT tilva)
install(FILES ${TILVA_PACKAGING_DIR}/lintian/tilva-sync-server
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT sync-server)

# Installed but not enabled: a shop turns the service on when it wants it.
set(TILVA_SERVER_DIR ${TILVA_PACKAGING_DIR}/sync-server)
install(FILES ${TILVA_SERVER_DIR}/tilva-sync-server.service DESTINATION lib/systemd/system
        COMPONENT sync-server)
install(FILES ${TILVA_SERVER_DIR}/default DESTINATION /etc/default RENAME tilva-sync-server
        COMPONENT sync-server)
install(FILES ${TILVA_SERVER_DIR}/README.Debian
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tilva-sync-server COMPONENT sync-server)

# Two builds of one commit give the same bytes: every time stamp in the packages is the last
# commit's (CPack reads SOURCE_DATE_EPOCH when it runs; the project file sets it there).
find_package(Git QUIET)
set(TILVA_SOURCE_DATE_EPOCH "")
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE TILVA_SOURCE_DATE_EPOCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(TILVA_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
endif()
configure_file(${TILVA_PACKAGING_DIR}/CPackProject.cmake.in
               ${TILVA_PACKAGING_OUT}/CPackProject.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${TILVA_PACKAGING_OUT}/CPackProject.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tilva)
set(CPACK_PACKAGE_VENDOR Tilva)
# Each package's description carries its own synopsis line; CPack prepends the project-wide
# summary unless it is left at CPack's default, which is what this spells.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_PACKAGE_NAME} built using CMake")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tilva <contact@tilva.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tilva sync-server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_TILVA_PACKAGE_NAME tilva)
set(CPACK_DEBIAN_TILVA_PACKAGE_SECTION misc)
# Without the authorities' certificates every https:// sync fails as "serveur injoignable";
# without Qt's French translations its own dialogs speak English.
set(CPACK_DEBIAN_TILVA_PACKAGE_DEPENDS "ca-certificates, qt6-translations-l10n")
# A Wayland session otherwise runs the window through XWayland.
set(CPACK_DEBIAN_TILVA_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_TILVA_DESCRIPTION
    "point of sale for small shops\nTilva is a desktop point of sale for small shops: sales in cash, Mobile\nMoney or card, the product catalogue and its stock, the sales history with\nreceipts, a dashboard, cashier accounts, XLSX and PDF exports, and\nsynchronisation with a remote service when one answers. It works offline,\nspeaks French and counts in francs CFA.")
set(CPACK_DEBIAN_SYNC-SERVER_PACKAGE_NAME tilva-sync-server)
set(CPACK_DEBIAN_SYNC-SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SYNC-SERVER_DESCRIPTION
    "synchronisation service for Tilva tills\nA small HTTP service that keeps the records of a shop's Tilva tills in step,\nwith its store in one SQLite file or in a PostgreSQL database. It runs as a\nsystemd service of its own, installed disabled.")
foreach(script postinst prerm postrm)
    configure_file(${TILVA_SERVER_DIR}/${script} ${TILVA_PACKAGING_OUT}/sync-server/${script}
                   COPYONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                   GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
file(WRITE ${TILVA_PACKAGING_OUT}/sync-server/conffiles "/etc/default/tilva-sync-server\n")
set(CPACK_DEBIAN_SYNC-SERVER_PACKAGE_CONTROL_EXTRA
    ${TILVA_PACKAGING_OUT}/sync-server/postinst ${TILVA_PACKAGING_OUT}/sync-server/prerm
    ${TILVA_PACKAGING_OUT}/sync-server/postrm ${TILVA_PACKAGING_OUT}/sync-server/conffiles)
set(CPACK_DEBIAN_SYNC-SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
