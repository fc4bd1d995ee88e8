# How soon the QR code is in front of the customer: the till and the charge screen, against the
# sandbox platform in its own process, answering at once and with delayed answers.
if(QUENBAL_BUILD_GUI)
  add_executable(bench_qr ${CMAKE_CURRENT_SOURCE_DIR}/qr_bench.cpp)
  target_link_libraries(bench_qr PRIVATE quenbal_bench_operador CURL::libcurl)
  add_dependencies(bench_qr quenbal-sandbox quenbal)
  target_compile_definitions(bench_qr PRIVATE QUENBAL_SANDBOX_EXE="$<TARGET_FILE:quenbal-sandbox>"
                                              QUENBAL_EXE="$<TARGET_FILE:quenbal>")
endif()
