# Refuses a WebView2 bootstrapper address that is not https: setup runs the program it
# downloads from there. Included by cmake/packaging.cmake for the Windows build, and runnable
# alone (the setup program's test does):
#   cmake -DQUILLORA_WEBVIEW2_BOOTSTRAPPER_URL=<address> -P cmake/bootstrapper_address.cmake
if(NOT QUILLORA_WEBVIEW2_BOOTSTRAPPER_URL MATCHES "^https://[^/?#@:]")
  message(FATAL_ERROR "QUILLORA_WEBVIEW2_BOOTSTRAPPER_URL must be an https address, not "
                      "\"${QUILLORA_WEBVIEW2_BOOTSTRAPPER_URL}\"")
endif()
