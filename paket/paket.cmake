# The Debian packages, made by CPack from the build folder (`cpack -G DEB`): vori-relay (the relay,
# vori-operator, the systemd unit, the configuration file as a conffile, the usage notes) and yorvel
# (the Linux agent). The install rules do not build anything: build the programs first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(_paket ${PROJECT_SOURCE_DIR}/paket)
install(TARGETS vori-relay vori-operator RUNTIME DESTINATION bin COMPONENT relay)
install(FILES ${_paket}/vori-relay.service DESTINATION lib/systemd/system COMPONENT relay)
install(FILES ${_paket}/vori-relay.conf DESTINATION /etc/vori-relay COMPONENT relay)
install(FILES ${PROJECT_SOURCE_DIR}/src/relay/KULLANIM.md DESTINATION share/doc/vori-relay COMPONENT relay)
install(TARGETS yorvel RUNTIME DESTINATION bin COMPONENT ajan)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME yorvel)
# The build version "YYYYMMDD-HHMM" as a Debian version.
string(REPLACE "-" "." CPACK_PACKAGE_VERSION "${YORVEL_SURUM}")
set(CPACK_PACKAGE_CONTACT "yorvel <paket@yorvel.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL relay ajan)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RELAY_PACKAGE_NAME vori-relay)
set(CPACK_DEBIAN_RELAY_DESCRIPTION "relay of the yorvel remote-support agent
vori-relay is the TLS WebSocket server yorvel agents register with, and the
local operator API a support desk drives sessions through; vori-operator is
its command-line client. Runs as the systemd service vori-relay, configured
in /etc/vori-relay/vori-relay.conf.")
set(_kontrol ${CMAKE_BINARY_DIR}/paket-kontrol)
file(MAKE_DIRECTORY ${_kontrol})
file(WRITE ${_kontrol}/conffiles "/etc/vori-relay/vori-relay.conf\n")
foreach(betik postinst prerm postrm)
  # configure_file: an edited script makes the build configure again.
  configure_file(${_paket}/${betik} ${_kontrol}/${betik} COPYONLY FILE_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_RELAY_PACKAGE_CONTROL_EXTRA
  "${_kontrol}/conffiles;${_kontrol}/postinst;${_kontrol}/prerm;${_kontrol}/postrm")
set(CPACK_DEBIAN_RELAY_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_AJAN_PACKAGE_NAME yorvel)
# Dialogs go through zenity; the key store's Secret Service library is loaded when present.
set(CPACK_DEBIAN_AJAN_PACKAGE_RECOMMENDS "zenity, libsecret-1-0")
set(CPACK_DEBIAN_AJAN_DESCRIPTION "yorvel remote-support agent
The agent registers with a relay under a device key, shows the user an access
code to read out, asks the user's consent for every session and runs only the
diagnostic commands of the accepted request.")

include(CPack)

if(YORVEL_TESTLER)
  add_test(NAME paket_test COMMAND bash ${PROJECT_SOURCE_DIR}/tests/paket/paket_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(paket_test PROPERTIES LABELS paket TIMEOUT 300)
endif()
