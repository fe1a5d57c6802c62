kv_add_gtest(test_controls_inputs
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/QuietControlsTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ModifierKeyTimerTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CanvasButtonTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DatePickerTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/AccessibleControlsTest.cpp
  LIBS kv_controls_inputs)
