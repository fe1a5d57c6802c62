kv_add_gtest(test_roster_csv
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/CsvReader.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/RosterCsvTest.cpp
  LIBS kv_roster_panel)
