kv_add_gtest(test_editors_holidaydownload
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/RequestWindowTesting.h
    ${CMAKE_CURRENT_SOURCE_DIR}/ModalURLConnectionWindowTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/HolidayServiceSettingsTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PublicHolidayDownloadTest.cpp
  LIBS kv_editors kv_testsupport_tls)
