# The unpacker, the replacement script and its runner, run for real in temporary folders.
kv_add_gtest(test_update_install
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZipTestArchive.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZipShellTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReplacementScriptTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptRunSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReplaceAndRelaunchTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReplaceABundleTest.cpp
  LIBS kv_update PkgConfig::LIBZIP)
