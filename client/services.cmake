# Request parameters, the facade, login and the platform's services.
target_sources(talvenor_client PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/payload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pix_params.cpp
)
