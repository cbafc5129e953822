# What `make install` (cmake --install) writes. Included by the top level after every area,
# so that every program target exists.
#
# The programs find their data as <program folder>/../share/korali, so bin/ and share/korali
# are fixed below the prefix. The TTS's synthesizer library is looked for in the data root's
# lumira/sabiatts; it is installed under the library folder (a shared library does not belong
# in share/) and linked from there.

if(NOT CMAKE_INSTALL_DOCDIR)
  set(CMAKE_INSTALL_DOCDIR share/doc/korali-wifi CACHE PATH "Documentation folder")
endif()
include(GNUInstallDirs)

set(KORALI_INSTALL_DATA share/korali)
set(KORALI_INSTALL_SYNTH ${KORALI_INSTALL_DATA}/lumira/sabiatts)
set(KORALI_INSTALL_PRIVATE_LIB ${CMAKE_INSTALL_LIBDIR}/korali)

# korali_installable_programs(DIR OUT): the programs declared in DIR and below it, except the
# tests, the benchmarks, the fuzzing harnesses and the build-time data generators (named
# *-builder).
function(korali_installable_programs dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND NOT target MATCHES "-builder$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    if(NOT child MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench|fuzz)(/|$)")
      korali_installable_programs(${child} below)
      list(APPEND found ${below})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

korali_installable_programs(${PROJECT_SOURCE_DIR} korali_programs)
install(TARGETS ${korali_programs} RUNTIME DESTINATION bin)

# The data root as the build leaves it: generated voice, clips and the committed text data
# (their READMEs are for those who write the data, and stay in the source tree).
install(DIRECTORY ${KORALI_DATA_ROOT}/ DESTINATION ${KORALI_INSTALL_DATA}
  PATTERN "*.so" EXCLUDE
  PATTERN "README.md" EXCLUDE)

# Windows: mbrola.dll is in the data root's TTS folder already, where the engine looks for it;
# the guide and the sample network file go with the programs, and nothing of the Linux desktop.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/guia.md ${PROJECT_SOURCE_DIR}/examples/wifi-fixture.txt
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  return()
endif()

# The synthesizer library, and its link where the engine looks for it.
if(TARGET mbrola)
  install(TARGETS mbrola LIBRARY DESTINATION ${KORALI_INSTALL_PRIVATE_LIB})
  file(RELATIVE_PATH korali_synth_link_target /${KORALI_INSTALL_SYNTH} /${KORALI_INSTALL_PRIVATE_LIB}/libmbrola.so)
  install(CODE "
    set(link \"\${CMAKE_INSTALL_PREFIX}/${KORALI_INSTALL_SYNTH}/libmbrola.so\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${link}\")
    file(CREATE_LINK \"${korali_synth_link_target}\" \"\$ENV{DESTDIR}\${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")")
endif()

# The braille server's systemd user unit, starting the tactimo of this prefix.
set(korali_unit ${PROJECT_SOURCE_DIR}/braille/server/tactimo.service)
install(CODE "
  file(READ \"${korali_unit}\" unit)
  string(REPLACE \"=/usr/bin/\" \"=\${CMAKE_INSTALL_PREFIX}/bin/\" unit \"\${unit}\")
  file(WRITE \"${CMAKE_BINARY_DIR}/install-units/tactimo.service\" \"\${unit}\")
  file(INSTALL \"${CMAKE_BINARY_DIR}/install-units/tactimo.service\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")")

# Manual pages: English in man1, Brazilian Portuguese in pt_BR/man1.
file(GLOB korali_man_en CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/en/*.1)
file(GLOB korali_man_pt CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/pt_BR/*.1)
install(FILES ${korali_man_en} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${korali_man_pt} DESTINATION ${CMAKE_INSTALL_MANDIR}/pt_BR/man1)

# The guide, and the sample network file it tells users to try the detector with.
install(FILES ${PROJECT_SOURCE_DIR}/docs/guia.md ${PROJECT_SOURCE_DIR}/examples/wifi-fixture.txt
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/korali-wifi.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/korali-wifi.svg
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
