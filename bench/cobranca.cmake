# "Gerar cobrança" on the charge screen against curl doing the same creation and download.
if(QUENBAL_BUILD_GUI)
  add_executable(bench_cobranca ${CMAKE_CURRENT_SOURCE_DIR}/cobranca_bench.cpp)
  target_link_libraries(bench_cobranca PRIVATE quenbal_bench_operador quenbal_sandbox CURL::libcurl
                                               benchmark::benchmark)
endif()
