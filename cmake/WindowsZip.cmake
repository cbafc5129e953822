# The Windows build's zip (make windows-zip): the programs in bin\, the data root in
# share\korali (the programs find it there), and LEIA-ME.txt, all in one folder a user unpacks
# anywhere. Included by the top level of a Windows build after every area.
korali_installable_programs(${PROJECT_SOURCE_DIR} korali_zip_programs)
set(korali_zip_name korali-wifi-1.0-win32)
set(korali_zip_stage ${CMAKE_BINARY_DIR}/zip/${korali_zip_name})
set(korali_zip_files "")
foreach(program ${korali_zip_programs})
  list(APPEND korali_zip_files "$<TARGET_FILE:${program}>")
endforeach()
add_custom_target(korali_zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${korali_zip_stage}/bin
  COMMAND ${CMAKE_COMMAND} -E copy ${korali_zip_files} ${korali_zip_stage}/bin
  COMMAND ${CMAKE_COMMAND} -DFROM=${KORALI_DATA_ROOT} -DTO=${korali_zip_stage}/share/korali
          -DREADME=${PROJECT_SOURCE_DIR}/docs/LEIA-ME.txt -DSOURCE=${PROJECT_SOURCE_DIR} -DSTAGE=${korali_zip_stage}
          -DSTRIP=${CMAKE_STRIP}
          -P ${PROJECT_SOURCE_DIR}/cmake/WindowsZipStage.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
          ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${korali_zip_name}.zip --format=zip ${korali_zip_name}
  DEPENDS ${korali_zip_programs} ${PROJECT_SOURCE_DIR}/docs/LEIA-ME.txt
  COMMENT "Packing ${CMAKE_BINARY_DIR}/${korali_zip_name}.zip")
add_dependencies(korali_zip korali_generated_data mbrola)
