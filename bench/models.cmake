# Response models: building a model from an answer versus RapidJSON parsing the same text.
add_executable(bench_models ${CMAKE_CURRENT_SOURCE_DIR}/models_bench.cpp)
target_link_libraries(bench_models PRIVATE talvenor_client benchmark::benchmark)
