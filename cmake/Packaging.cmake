# `cmake --build <dir> --target package` makes the Debian package kovrida_<version>_amd64.deb of
# what `cmake --install` puts under /usr; its Depends come from the libraries the program links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovrida)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Kervalon)
set(CPACK_PACKAGE_CONTACT "Kervalon <kovrida@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The keyring library loads libsecret only when the program runs, so shlibdeps cannot see it;
# without it the proxy password would never reach a GNOME-style keyring. The program itself
# loads libcurl at its first download and libxlsxwriter at its first XLSX export, unseen by
# shlibdeps too.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsecret-1-0, libcurl4 (>= 7.85), libxlsxwriter4")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kovrida.example.org/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "official exchange rates of the Bank of Russia")
# The summary comes first in the package's description; this paragraph follows it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kovrida shows the Bank of Russia's official exchange rates: a board of the
watched currencies for any date with each rate's change, a local archive of every rate fetched,
a converter, a chart of one currency in another, a scrolling ticker and a tray icon.
Its interface is in Russian. Официальные курсы валют Банка России: табло, архив,
калькулятор, график и бегущая строка.")
include(CPack)
