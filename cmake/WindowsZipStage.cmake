# The data root and the texts of the Windows zip (cmake -P, from WindowsZip.cmake): the data
# without the READMEs of those who write it; the LEIA-ME, the license and the Wi-Fi example
# with Windows line ends; the programs and mbrola.dll without their debugging sections.
file(COPY ${FROM}/ DESTINATION ${TO} PATTERN "README.md" EXCLUDE PATTERN "*.so" EXCLUDE)
foreach(pair "${README}|LEIA-ME.txt" "${SOURCE}/LICENSE|LICENSE.txt" "${SOURCE}/examples/wifi-fixture.txt|exemplos/wifi-fixture.txt")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  file(READ ${from} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${STAGE}/${to} "${text}")
endforeach()
file(GLOB binaries ${STAGE}/bin/*.exe ${TO}/lumira/sabiatts/*.dll)
execute_process(COMMAND ${STRIP} --strip-debug ${binaries} COMMAND_ERROR_IS_FATAL ANY)
