#pragma once

// The maker's contact details shown on the information page.
namespace Contacts {

inline constexpr const char* RightsNotice = "© 2003–2026 Kervalon";
inline constexpr const char* Messenger = "100200300";
inline constexpr const char* Email = "kovrida@example.org";
inline constexpr const char* WebAddress = "https://kovrida.example.org/";

} // namespace Contacts
