# Where `cmake --install` puts things (GNU layout: bin/, share/zel-forumkeeper/, share/man/).
# fmkeep finds its help file in the data directory relative to its own directory, so an
# installed tree works wherever it is unpacked.
include(GNUInstallDirs)
set(ZEL_PACKAGE_NAME zel-forumkeeper)
set(ZEL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/${ZEL_PACKAGE_NAME})
# setup in bin/ installs from the medium kept here when no SETUP.INF lies beside it. It holds
# programs, so it goes under lib/, not share/.
set(ZEL_INSTALL_MEDIUMDIR lib/${ZEL_PACKAGE_NAME}/medium)
file(RELATIVE_PATH ZEL_MEDIUMDIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${ZEL_INSTALL_MEDIUMDIR})
file(RELATIVE_PATH ZEL_DATADIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/${ZEL_PACKAGE_NAME})
