# Run by `cmake --install`: writes the application menu's entry for the installed program.
# Exec names the program by its full path, quoted as desktop entries quote arguments (\ " ` $
# escaped inside the quotes, % doubled), and then escaped once more as a key file's string value.
if(IS_ABSOLUTE "${KOVRIDA_BINDIR}")
    set(program "${KOVRIDA_BINDIR}/kovrida")
else()
    set(program "${CMAKE_INSTALL_PREFIX}/${KOVRIDA_BINDIR}/kovrida")
endif()
if(IS_ABSOLUTE "${KOVRIDA_DATADIR}")
    set(applications "$ENV{DESTDIR}${KOVRIDA_DATADIR}/applications")
else()
    set(applications "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${KOVRIDA_DATADIR}/applications")
endif()

set(argument "${program}")
foreach(special IN ITEMS "\\" "\"" "`" "$")
    string(REPLACE "${special}" "\\${special}" argument "${argument}")
endforeach()
string(REPLACE "%" "%%" argument "${argument}")
string(REPLACE "\\" "\\\\" KOVRIDA_EXEC "\"${argument}\"")
string(REPLACE "\\" "\\\\" KOVRIDA_TRY_EXEC "${program}")

message(STATUS "Installing: ${applications}/kovrida.desktop")
configure_file("${KOVRIDA_DESKTOP_TEMPLATE}" "${applications}/kovrida.desktop" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${applications}/kovrida.desktop")
