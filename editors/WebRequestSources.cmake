# The modal web request window with its connection and result record, and the
# public-holiday download that runs through it.
list(APPEND KV_EDITORS_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/HTTPContent.h
  ${CMAKE_CURRENT_SOURCE_DIR}/ProgramURLConnection.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ProgressWheel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ModalURLConnectionWindow.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/HolidayServiceSettings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PublicHolidayDownload.cpp)
