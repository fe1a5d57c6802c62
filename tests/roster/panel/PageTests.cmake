# The roster page: stages, term loading and creation, the palette, modes and
# keys, validation, reset, help, the Edit menu and the geometry.
kv_add_gtest(test_roster_page
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/PageFixture.h
    ${CMAKE_CURRENT_SOURCE_DIR}/PageFixture.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PageStagesTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PageStoredRosterTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PageToolsTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PageAccessibilityTest.cpp
  LIBS kv_roster_panel)
