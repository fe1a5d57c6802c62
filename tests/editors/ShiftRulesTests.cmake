kv_add_gtest(test_editors_shiftrules
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/ShiftRulesPageTest.cpp
  LIBS kv_editors)
