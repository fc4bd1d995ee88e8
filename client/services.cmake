# Request parameters, the facade, login and the platform's services.
target_sources(talvenor_client PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/payload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pix_params.cpp
  ${CMAKE_CURRENT_LIST_DIR}/classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/login.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/financeiro_movimento_pix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entity_params.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api.cpp
)
