#pragma once

#include <QString>
#include <functional>

// The keyring library (QtKeychain, with the Secret Service and KWallet behind it) is reached
// through a library of the program's own, loaded at the first keyring job (CredentialStore): most
// runs never ask the keyring. Its one entry point, exported under KeyringJobEntryName, starts a
// job of `operation` on the entry `key` of `service` (`data` is what a write keeps) and calls
// `finished` with QtKeychain's error code and, for a read, the text kept, once the job ends.
enum class KeyringOperation
{
    Read,
    Write,
    Remove,
};

using KeyringJobFinished = std::function<void(int error, const QString& text)>;

extern "C" void kovridaKeyringJob(KeyringOperation operation, const QString& service, const QString& key,
                                  const QString& data, KeyringJobFinished finished);
using KeyringJobEntry = decltype(&kovridaKeyringJob);
inline constexpr const char* KeyringJobEntryName = "kovridaKeyringJob";
