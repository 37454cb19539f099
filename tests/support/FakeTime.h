#pragma once

#include <QTest>

// At the top of a test function that starts a program through faketime: libfaketime's preload
// hangs a program built with the address sanitizer at its start, so such a check is skipped in
// the sanitized build (KOVRIDA_SANITIZED) and runs in every other.
#ifdef KOVRIDA_SANITIZED
#define KOVRIDA_NEEDS_FAKETIME() QSKIP("libfaketime hangs a program built with the address sanitizer")
#else
#define KOVRIDA_NEEDS_FAKETIME() static_cast<void>(0)
#endif
