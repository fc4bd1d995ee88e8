# Response models. The key checks are generated from the same definitions as the models, but reach
# every member by its C++ name, so a member wired to the wrong key shows.
set(model_key_checks ${PROJECT_BINARY_DIR}/generated/tests/client/model_key_checks.inc)
add_custom_command(
  OUTPUT ${model_key_checks}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/generate_models.py
          --definitions ${PROJECT_SOURCE_DIR}/client/response/models.def --checks ${model_key_checks}
  DEPENDS ${PROJECT_SOURCE_DIR}/client/response/models.def ${PROJECT_SOURCE_DIR}/tools/generate_models.py
  COMMENT "Generating response model key checks"
  VERBATIM)
set_source_files_properties(${model_key_checks} PROPERTIES HEADER_FILE_ONLY TRUE)
list(APPEND CLIENT_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/model_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/model_answers_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/model_keys_test.cpp
  ${model_key_checks})
