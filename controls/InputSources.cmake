# The input controls: quiet-setting fields, the modifier-key timer, the
# drawn buttons and the calendar date chooser with its picker window.
kv_add_library(kv_controls_inputs
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/LongText.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ProgramTextField.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ProgramTextArea.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ProgramCheckBox.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ProgramPopupMenu.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ProgramComboBox.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ModifierKeyTimer.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CanvasButton.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DatePickerNavButton.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CalendarDateButton.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DayOfWeekLabel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CalendarChooserButton.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/win_DatePicker.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/SegmentedButton.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MenuToolButton.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PageAnchors.cpp
  PUBLIC_LIBS kv_core_widgets)
