# Unpacking update archives, and the replacement script that puts an unpacked
# version in place after the program has quit.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
target_sources(kv_update PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ZipShell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReplacementScript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReplacementScriptTemplates.cpp)
target_link_libraries(kv_update PRIVATE PkgConfig::LIBZIP)
