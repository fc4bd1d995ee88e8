# The HTTP transport, the configuration-database client and the library's small functions.
target_sources(talvenor_client PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime.cpp
)
