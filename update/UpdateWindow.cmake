# The release notes and picture of an entry, and the digest of a download.
target_sources(kv_update PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UpdateEntryEvents.h
  ${CMAKE_CURRENT_LIST_DIR}/ReleaseNotesAndPicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadDigest.cpp)

# The update window: what the user sees and does with an update.
kv_add_library(kv_update_window
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HtmlTag.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NotesPage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NotesStyle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NotesDocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NotesBrowser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageLabel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VaneUpdateWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UpdateWindowPresenter.cpp
  PUBLIC_LIBS kv_update kv_platform_widgets Qt6::Widgets)
