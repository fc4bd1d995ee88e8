# The HTTP transport, the configuration-database client and the library's small functions.
target_sources(talvenor_client PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/communication.cpp
  ${CMAKE_CURRENT_LIST_DIR}/firebase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime.cpp
)
# The extra CA bundle is added to curl's OpenSSL context.
target_link_libraries(talvenor_client PRIVATE OpenSSL::SSL)
