# The Windows program's folder: what `cmake --install` lays beside talvo.exe so that it runs on
# a machine with nothing else installed, and nothing it does not load. There is no windeployqt
# for this cross build, so every library and plug-in the program loads is named here.
# TALVO_WINDOWS_SDK_BIN is the SDK's bin/ (Qt's and the other libraries' DLLs, and the MinGW
# runtime).
get_filename_component(TALVO_WINDOWS_SDK "${Qt6_DIR}/../../.." ABSOLUTE)
set(TALVO_WINDOWS_SDK_BIN "${TALVO_WINDOWS_SDK}/bin")
set(TALVO_WINDOWS_SDK_PLUGINS "${TALVO_WINDOWS_SDK}/plugins")

set(TALVO_WINDOWS_DLLS
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll Qt6Charts.dll
  libsqlite3-0.dll libZXing.dll
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
# Libraries an SDK may or may not hold, each deployed when there: libxlsxwriter for the
# spreadsheet export.
foreach(dll libxlsxwriter.dll)
  if(EXISTS "${TALVO_WINDOWS_SDK_BIN}/${dll}")
    list(APPEND TALVO_WINDOWS_DLLS ${dll})
  endif()
endforeach()
set(TALVO_WINDOWS_PLUGINS
  platforms/qwindows.dll      # the desktop
  styles/qwindowsvistastyle.dll
  imageformats/qjpeg.dll      # pictures saved as JPEG
  tls/qschannelbackend.dll)   # https for the update check

# Qt's own texts (the file dialogs, the text boxes' context menu) in Brazilian Portuguese. The
# catalogues are data, the same for every system: from the SDK's Qt, or else from this
# machine's Qt of the same version (Debian's qt6-translations-l10n).
set(TALVO_QT_TRADUCOES "")
foreach(pasta "${TALVO_WINDOWS_SDK}/translations" /usr/share/qt6/translations)
  if(EXISTS "${pasta}/qtbase_pt_BR.qm")
    set(TALVO_QT_TRADUCOES "${pasta}/qtbase_pt_BR.qm")
    break()
  endif()
endforeach()
if(NOT TALVO_QT_TRADUCOES)
  message(WARNING "qtbase_pt_BR.qm not found (in the SDK or qt6-translations-l10n): Qt's own texts stay in English")
endif()

function(talvo_windows_deploy destination)
  foreach(dll ${TALVO_WINDOWS_DLLS})
    install(FILES "${TALVO_WINDOWS_SDK_BIN}/${dll}" DESTINATION "${destination}")
  endforeach()
  foreach(plugin ${TALVO_WINDOWS_PLUGINS})
    get_filename_component(kind "${plugin}" DIRECTORY)
    install(FILES "${TALVO_WINDOWS_SDK_PLUGINS}/${plugin}" DESTINATION "${destination}/${kind}")
  endforeach()
  if(TALVO_QT_TRADUCOES)
    # Where TalvoApplication looks beside the executable.
    install(FILES "${TALVO_QT_TRADUCOES}" DESTINATION "${destination}/translations")
  endif()
  # The SDK's libraries carry symbols (the MinGW runtime its debug sections too): what ships is
  # stripped, whether or not the install itself strips (the executables: --strip).
  install(CODE "
    file(GLOB_RECURSE talvo_dlls \"\${CMAKE_INSTALL_PREFIX}/${destination}/*.dll\")
    foreach(dll \${talvo_dlls})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\" RESULT_VARIABLE r)
      if(NOT r EQUAL 0)
        message(FATAL_ERROR \"could not strip \${dll}\")
      endif()
    endforeach()")
endfunction()
