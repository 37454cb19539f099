# The warnings every build gives, beyond -Wall -Wextra: the ones the code is free of, so that a new
# one fails the build with warnings as errors (KOVRIDA_WERROR) instead of passing unseen. Not
# clang's -Wunused-member-function: Q_OBJECT in a class of an anonymous namespace always trips it.
add_compile_options(-Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(
        -Wpedantic -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wcast-qual -Woverloaded-virtual
        -Wsuggest-override -Wformat=2 -Wimplicit-fallthrough -Wmisleading-indentation -Wduplicated-cond
        -Wduplicated-branches -Wlogical-op -Wextra-semi -Wredundant-decls -Wundef
        -Wzero-as-null-pointer-constant -Wunused-macros -Wunused-const-variable=2 -Wdeprecated-copy-dtor
        -Wmismatched-tags -Wredundant-tags -Wcomma-subscript -Wvolatile -Wdeprecated-enum-enum-conversion
        -Wstrict-null-sentinel -Wctor-dtor-privacy)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(
        -Wpedantic -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wcast-qual -Woverloaded-virtual
        -Wsuggest-override -Winconsistent-missing-destructor-override -Wformat=2 -Wformat-pedantic
        -Wimplicit-fallthrough -Wextra-semi -Wundef -Wzero-as-null-pointer-constant -Wunused-macros
        -Wunused-template -Wunused-exception-parameter -Wmismatched-tags -Wcomma
        -Wunreachable-code-aggressive -Wfor-loop-analysis -Wmove -Wself-assign -Wconditional-uninitialized
        -Wheader-hygiene -Wmissing-variable-declarations -Wimplicit-int-conversion -Wfloat-conversion
        -Wstring-conversion -Wcast-function-type -Wredundant-parens -Wreserved-identifier
        -Wundefined-func-template -Wused-but-marked-unused -Wdocumentation -Wgnu -Wvla)
endif()
if(KOVRIDA_WERROR)
    add_compile_options(-Werror)
endif()
