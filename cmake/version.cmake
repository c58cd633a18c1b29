# The project's version for every program's --version: a header generated from project().
configure_file(${CMAKE_CURRENT_LIST_DIR}/zel_version.h.in
               ${CMAKE_BINARY_DIR}/generated/zel_version.h @ONLY)
add_library(zel_version INTERFACE)
target_include_directories(zel_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
