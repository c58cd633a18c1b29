# The Debian package: `cpack -G DEB` in the build directory, or the target `package`. What goes
# in is what `cmake --install` puts under /usr (dist/CMakeLists.txt, man/); the dependencies
# come from the programs' shared libraries through dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZEL Forumkeeper")
set(CPACK_PACKAGE_CONTACT "ZEL Forumkeeper maintainers <maintainers@zel-forumkeeper.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS message-base server and its maintenance tool")
# The body under the summary line; CPack indents it and writes the empty line as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "grail keeps a BBS message base of conferences, subjects and messages in
SQLite and serves it over DDE, on this computer and over the network; its
admin commands create a base, import mbox archives, make demo data and dump
a base. fmkeep, ZEL Forumkeeper, keeps the base in order: it merges subjects
whose titles differ only by a reply marker, deletes old messages and empty
subjects and shows statistics, in a window or unattended from a timer.

setup, the period installer, puts fmkeep from its distribution medium into
a platform home; progman turns its program groups into desktop menu entries;
drives edits the drive table that maps DOS paths to directories, and szdd
compresses and expands SZDD files. Systemd user units run grail, progman and
a daily maintenance run.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only the install rules of the project: no test or benchmark programs.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
