list(APPEND CLIENT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/payload_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pix_params_test.cpp
)
