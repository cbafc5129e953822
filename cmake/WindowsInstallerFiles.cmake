# The installer's file lists (cmake -P, from WindowsInstaller.cmake): every file of the zip's
# stage STAGE as a File command for its folder, and the uninstaller's Delete of each file and
# RMDir of each folder, deepest first, into the NSIS header OUT. The uninstaller so removes what
# was installed and nothing else: a folder the user put files in stays.
file(GLOB_RECURSE files RELATIVE ${STAGE} ${STAGE}/*)
file(GLOB_RECURSE folders RELATIVE ${STAGE} LIST_DIRECTORIES true ${STAGE}/*)
list(REMOVE_ITEM folders ${files})
list(SORT files)
list(SORT folders)

# NSIS reads "$" as the start of a variable and "\" as the folder separator.
function(nsis_path relative out)
  string(REPLACE "$" "$$" relative "${relative}")
  string(REPLACE "/" "\\" relative "${relative}")
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()

set(install "!macro KoraliInstallFiles\n")
set(folder "-")
foreach(file ${files})
  get_filename_component(parent "${file}" DIRECTORY)
  if(NOT parent STREQUAL folder)
    set(folder "${parent}")
    nsis_path("/${parent}" target)
    string(REGEX REPLACE "\\\\$" "" target "${target}")
    string(APPEND install "  SetOutPath \"$INSTDIR${target}\"\n")
  endif()
  string(REPLACE "$" "$$" source "${STAGE}/${file}")
  string(APPEND install "  File \"${source}\"\n")
endforeach()
string(APPEND install "!macroend\n")

set(remove "!macro KoraliRemoveFiles\n")
foreach(file ${files})
  nsis_path("${file}" target)
  string(APPEND remove "  Delete \"$INSTDIR\\${target}\"\n")
endforeach()
list(REVERSE folders)  # sorted names reversed: every folder comes before its parent
foreach(folder ${folders})
  nsis_path("${folder}" target)
  string(APPEND remove "  RMDir \"$INSTDIR\\${target}\"\n")
endforeach()
string(APPEND remove "!macroend\n")

file(WRITE ${OUT} "${install}${remove}")
