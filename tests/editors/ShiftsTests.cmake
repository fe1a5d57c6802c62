kv_add_gtest(test_editors_shifts
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/ShiftsPageTest.cpp
  LIBS kv_editors)
