# The roster page: stages, term loading, participants, creation, the shift
# palette and its counters, modes and keys, validation, reset, help, the
# Edit menu and the page geometry.
list(APPEND KV_ROSTER_PANEL_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/RosterPageServices.h
  ${CMAKE_CURRENT_SOURCE_DIR}/ShiftBevelButton.h
  ${CMAKE_CURRENT_SOURCE_DIR}/ShiftBevelButton.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ShiftStatsCanvas.h
  ${CMAKE_CURRENT_SOURCE_DIR}/ShiftStatsCanvas.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cc_Rosters.h
  ${CMAKE_CURRENT_SOURCE_DIR}/cc_Rosters.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cc_RostersTerm.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cc_RostersTools.cpp)
