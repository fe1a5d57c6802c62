# The update window, the notes and picture of an entry, and the download's digest,
# against the loopback HTTPS server.
kv_add_gtest(test_update_window
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ReleaseNotesAndPictureTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DownloadDigestTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramStarterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UpdateWindowTest.cpp
  LIBS kv_update_window kv_testsupport_manifest)
