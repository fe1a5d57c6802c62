# The update window, the notes and picture of an entry, and the download's digest,
# against the loopback HTTPS server.
kv_add_gtest(test_update_window
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ReleaseNotesAndPictureTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NotesPageTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DownloadDigestTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramStarterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UpdateWindowTest.cpp
  LIBS kv_update_window kv_testsupport_manifest)

# Not a test: the program itself offered updates that show the window's harder
# cases (a long error, links in the notes), for a look by hand.
add_executable(kv_update_window_walk ${CMAKE_CURRENT_LIST_DIR}/UpdateWindowWalk.cpp)
target_link_libraries(kv_update_window_walk PRIVATE kv_app kv_testsupport_manifest)
