# The HTTP transport, the configuration-database client and the library's small functions, against
# real loopback servers.
list(APPEND CLIENT_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/support/http_fixture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/communication_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/firebase_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/functions_test.cpp
)
list(APPEND CLIENT_TEST_LIBS PkgConfig::HTTPLIB OpenSSL::SSL)
