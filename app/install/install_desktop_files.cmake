# Run by `cmake --install` after the program is in place: writes the IBus
# component and the desktop entry for the prefix in force (DESTDIR honoured).
# Set beforehand: VORN_COMPONENT_WRITER, VORN_BINDIR, VORN_DATADIR,
# VORN_DESKTOP_TEMPLATE.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(dest "$ENV{DESTDIR}${prefix}")
set(VORN_INSTALLED_EXECUTABLE "${prefix}/${VORN_BINDIR}/vorn-input")
set(icon "${prefix}/${VORN_DATADIR}/icons/hicolor/scalable/apps/vorn-input.svg")

set(component "${dest}/${VORN_DATADIR}/ibus/component/vorn.xml")
message(STATUS "Installing: ${component}")
execute_process(COMMAND "${VORN_COMPONENT_WRITER}" "${VORN_INSTALLED_EXECUTABLE}" "${icon}" "${component}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not write ${component}")
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${component}")

set(entry "${dest}/${VORN_DATADIR}/applications/vorn-input-preferences.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${VORN_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
