# Response models under libFuzzer: arbitrary bytes into the largest models.
#   fuzz_models -max_total_time=600 -rss_limit_mb=2048 <work dir> fuzz/corpus/models
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "fuzz_models skipped: libFuzzer needs clang")
  return()
endif()

add_executable(fuzz_models ${CMAKE_CURRENT_SOURCE_DIR}/models_fuzz.cpp)
target_compile_options(fuzz_models PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_models PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_models PRIVATE talvenor_client)
# Coverage feedback must come from the code under test too, not only from the fuzz target.
target_compile_options(talvenor_client PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(quenbal_common PRIVATE -fsanitize=fuzzer-no-link)

# RapidJSON 1.1.0 computes "null + n" in its internal stack on the first push of every parse, which
# clang's pointer-overflow check reports (later RapidJSON releases avoid it). Ignore that check in
# RapidJSON's own headers only.
if(QUENBAL_SANITIZE)
  set(rapidjson_ignorelist ${CMAKE_CURRENT_BINARY_DIR}/rapidjson_ignorelist.txt)
  file(WRITE ${rapidjson_ignorelist} "[pointer-overflow]\nsrc:*/rapidjson/*\n")
  foreach(target fuzz_models talvenor_client quenbal_common)
    target_compile_options(${target} PRIVATE -fsanitize-ignorelist=${rapidjson_ignorelist})
  endforeach()
endif()
