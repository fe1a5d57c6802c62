# The roster CSV export: the file text by registrar and by shift, its
# suggested name, and the save, write and open step.
list(APPEND KV_ROSTER_PANEL_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/RosterCsvExport.h
  ${CMAKE_CURRENT_SOURCE_DIR}/RosterCsvExport.cpp)
