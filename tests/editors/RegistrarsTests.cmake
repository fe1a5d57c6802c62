kv_add_gtest(test_editors_registrars
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/RegistrarsPageTest.cpp
  LIBS kv_editors)
