kv_add_gtest(test_controls_listbox
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/ListBoxBaseTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/EditableListBoxTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/EditableListBoxPaintTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CaptionHeaderViewTest.cpp
  LIBS kv_controls_listbox)
