# Run by `cmake --install`: writes the application menu's entry and the user service of the
# hourly update for the installed program, both naming it by its full path. The entry's Exec
# quotes it as desktop entries quote arguments (\ " ` $ escaped inside the quotes, % doubled),
# and then escaped once more as a key file's string value; the service's ExecStart quotes it as
# systemd quotes a command's path (\ and " escaped inside the quotes, % doubled; a path takes no
# variables, so $ stays).
if(IS_ABSOLUTE "${KOVRIDA_BINDIR}")
    set(program "${KOVRIDA_BINDIR}/kovrida")
else()
    set(program "${CMAKE_INSTALL_PREFIX}/${KOVRIDA_BINDIR}/kovrida")
endif()
if(IS_ABSOLUTE "${KOVRIDA_USERUNITDIR}")
    set(userUnits "$ENV{DESTDIR}${KOVRIDA_USERUNITDIR}")
else()
    set(userUnits "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${KOVRIDA_USERUNITDIR}")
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

set(unitArgument "${program}")
foreach(special IN ITEMS "\\" "\"")
    string(REPLACE "${special}" "\\${special}" unitArgument "${unitArgument}")
endforeach()
string(REPLACE "%" "%%" unitArgument "${unitArgument}")
set(KOVRIDA_UNIT_EXEC "\"${unitArgument}\"")

message(STATUS "Installing: ${userUnits}/kovrida-update.service")
configure_file("${KOVRIDA_SERVICE_TEMPLATE}" "${userUnits}/kovrida-update.service" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${userUnits}/kovrida-update.service")
