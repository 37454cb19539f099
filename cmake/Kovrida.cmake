# kovrida_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per feature folder or layer subfolder. A header is included by where it
# lives below src/ ("archive/ArchiveTable.h"), but through the library's own include folder in the
# build tree, which holds links to its headers alone: only the library and what links it see them,
# so what a library may use is what it links.
function(kovrida_add_library name)
    cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${L_SOURCES})
    kovrida_include_folder(${name} PUBLIC)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

# kovrida_static_closure(<out> <target>): the program's static libraries that <target> links,
# directly or through others, in <out>.
function(kovrida_static_closure out target)
    set(found)
    set(visited ${target})
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending current)
        get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" link "${link}")
            if(TARGET ${link} AND link MATCHES "^kovrida_" AND NOT link IN_LIST visited)
                list(APPEND visited ${link})
                list(APPEND pending ${link})
                get_target_property(type ${link} TYPE)
                if(type STREQUAL STATIC_LIBRARY)
                    list(APPEND found ${link})
                endif()
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# kovrida_include_folder(<target> PUBLIC|INTERFACE): gives <target> its include folder, filled
# with links to the headers among its sources once its folder's CMakeLists is read to the end (so
# that headers added by target_sources count too).
function(kovrida_include_folder name scope)
    set(root ${PROJECT_BINARY_DIR}/include/${name})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root})
    target_include_directories(${name} ${scope} ${root})
    cmake_language(EVAL CODE "cmake_language(DEFER CALL kovrida_link_headers [[${name}]] [[${root}]])")
endfunction()

# Links each header of <target> into <root>/<its folder below src>/. Where the file system has no
# links the header is copied, and a changed header then needs a new configure.
function(kovrida_link_headers name root)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    get_target_property(sources ${name} SOURCES)
    get_target_property(interface ${name} INTERFACE_SOURCES)
    foreach(source IN LISTS sources interface)
        if(source MATCHES "\\.h$")
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE header)
            file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${header})
            get_filename_component(linkFolder ${root}/${folder}/${relative} DIRECTORY)
            file(MAKE_DIRECTORY ${linkFolder})
            file(CREATE_LINK ${header} ${root}/${folder}/${relative} SYMBOLIC COPY_ON_ERROR)
        endif()
    endforeach()
endfunction()

# kovrida_add_test(<name> SOURCES ... LIBS ... [TIMEOUT seconds])
# A Qt Test executable run by CTest under the offscreen platform. Tests find the local rates
# service in tools/, their fixtures in tests/data and the built program through the environment,
# and without it in the tree they were built from, on the offscreen platform: run by hand, a test
# behaves as under CTest.
function(kovrida_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestDefaults.cpp)
    target_link_libraries(${name} PRIVATE Qt6::Test kovrida_testsupport ${T_LIBS})
    if(KOVRIDA_SANITIZE)
        # For the few checks a sanitizer runtime cannot take part in (libfaketime's preload).
        target_compile_definitions(${name} PRIVATE KOVRIDA_SANITIZED)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KOVRIDA_SOURCE_DIR=${PROJECT_SOURCE_DIR};KOVRIDA_PROGRAM=$<TARGET_FILE:kovrida>"
        # Never the desktop's own bus: a test must not read the developer's keyring or show
        # notifications on the desktop. Tests that need a bus start their own.
        ENVIRONMENT_MODIFICATION "DBUS_SESSION_BUS_ADDRESS=set:unix:path=/nonexistent")
endfunction()

# kovrida_add_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer target, seeded from fuzz/corpus/<name>.
function(kovrida_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# kovrida_add_keyring_test(<name> SOURCES ... LIBS ...): a test of the desktop keyring, run twice.
# <name> starts, through TestKeyring, a session bus of its own (PrivateSessionBus, which starts no
# service on demand) and a keyring on it; until then the desktop's bus is out of reach.
# <name>_nokeyring runs with no session bus at all. The desktop's variables are cleared, so that
# the keyring library asks the Secret Service whatever desktop the tests run in.
function(kovrida_add_keyring_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestDefaults.cpp)
    target_link_libraries(${name} PRIVATE Qt6::Test kovrida_testsupport kovrida_testkeyring ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    add_test(NAME ${name}_nokeyring COMMAND ${name})
    set(environment "QT_QPA_PLATFORM=offscreen;KOVRIDA_SOURCE_DIR=${PROJECT_SOURCE_DIR};KOVRIDA_PROGRAM=$<TARGET_FILE:kovrida>")
    set(desktop "XDG_CURRENT_DESKTOP=unset:;DESKTOP_SESSION=unset:;KDE_FULL_SESSION=unset:;KDE_SESSION_VERSION=unset:")
    set_tests_properties(${name} PROPERTIES TIMEOUT 120
        ENVIRONMENT "${environment};KOVRIDA_KEYRING=private"
        ENVIRONMENT_MODIFICATION "${desktop};DBUS_SESSION_BUS_ADDRESS=set:unix:path=/nonexistent")
    set_tests_properties(${name}_nokeyring PROPERTIES TIMEOUT 120
        ENVIRONMENT "${environment};KOVRIDA_KEYRING=none"
        ENVIRONMENT_MODIFICATION "${desktop};DBUS_SESSION_BUS_ADDRESS=unset:;DISPLAY=unset:;WAYLAND_DISPLAY=unset:")
endfunction()
