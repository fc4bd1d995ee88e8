# Charges created, paid and closed through the screens, one after another: memory and payment latency.
if(QUENBAL_BUILD_GUI)
  add_executable(bench_pix_soak ${CMAKE_CURRENT_SOURCE_DIR}/pix_soak.cpp)
  target_link_libraries(bench_pix_soak PRIVATE quenbal_bench_operador CURL::libcurl)
  add_dependencies(bench_pix_soak quenbal-sandbox)
  target_compile_definitions(bench_pix_soak PRIVATE QUENBAL_SANDBOX_EXE="$<TARGET_FILE:quenbal-sandbox>")
endif()
