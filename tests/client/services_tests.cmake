# Payloads, login, facade and services; the platform ones against the sandbox platform in-process,
# when the sandbox is part of the build.
list(APPEND CLIENT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/payload_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pix_params_test.cpp
)
if(QUENBAL_BUILD_SANDBOX)
  list(APPEND CLIENT_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/login_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/services_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cli_test.cpp
  )
  list(APPEND CLIENT_TEST_LIBS quenbal_sandbox)
endif()
