# The Windows installer (make windows-installer): the zip's staged files packed by Debian's
# makensis into korali-wifi-1.0-setup.exe, with the file lists its uninstaller removes.
# Included after WindowsZip.cmake.
find_program(KORALI_MAKENSIS makensis)
set(korali_installer ${CMAKE_BINARY_DIR}/korali-wifi-1.0-setup.exe)
set(korali_installer_files ${CMAKE_BINARY_DIR}/zip/installer-files.nsh)
add_custom_target(korali_installer
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${korali_zip_stage} -DOUT=${korali_installer_files}
          -P ${PROJECT_SOURCE_DIR}/cmake/WindowsInstallerFiles.cmake
  COMMAND ${KORALI_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DSTAGE=${korali_zip_stage} -DFILES=${korali_installer_files}
          -DOUTFILE=${korali_installer} ${PROJECT_SOURCE_DIR}/cmake/WindowsInstaller.nsi
  COMMENT "Packing ${korali_installer}")
add_dependencies(korali_installer korali_zip)
