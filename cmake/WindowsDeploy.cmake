# The Windows program's folder: what `cmake --install` lays beside talvo.exe so that it runs on
# a machine with nothing else installed. There is no windeployqt for this cross build, so every
# library and plug-in the program loads is named here. TALVO_WINDOWS_SDK_BIN is the SDK's bin/
# (Qt's and the other libraries' DLLs, and the MinGW runtime).
get_filename_component(TALVO_WINDOWS_SDK "${Qt6_DIR}/../../.." ABSOLUTE)
set(TALVO_WINDOWS_SDK_BIN "${TALVO_WINDOWS_SDK}/bin")
set(TALVO_WINDOWS_SDK_PLUGINS "${TALVO_WINDOWS_SDK}/plugins")

set(TALVO_WINDOWS_DLLS
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll Qt6Charts.dll
  libsqlite3-0.dll libZXing.dll
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
set(TALVO_WINDOWS_PLUGINS
  platforms/qwindows.dll      # the desktop
  platforms/qoffscreen.dll    # headless runs (tests, screenshots of documents)
  styles/qwindowsvistastyle.dll
  imageformats/qjpeg.dll      # pictures saved as JPEG
  tls/qschannelbackend.dll)   # https for the update check

function(talvo_windows_deploy destination)
  foreach(dll ${TALVO_WINDOWS_DLLS})
    install(FILES "${TALVO_WINDOWS_SDK_BIN}/${dll}" DESTINATION "${destination}")
  endforeach()
  foreach(plugin ${TALVO_WINDOWS_PLUGINS})
    get_filename_component(kind "${plugin}" DIRECTORY)
    install(FILES "${TALVO_WINDOWS_SDK_PLUGINS}/${plugin}" DESTINATION "${destination}/${kind}")
  endforeach()
endfunction()
