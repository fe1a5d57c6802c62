# The list-box family: the editable list of the record pages.
kv_add_library(kv_controls_listbox
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/EditableListBox.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CaptionHeaderView.cpp
  PUBLIC_LIBS kv_core_widgets)
