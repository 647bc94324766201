# The program's icon, drawn at build time by packaging/icon/draw_icon.py
# (Debian's /usr/bin/python3 with python3-pil, and the Kai face of
# fonts-arphic-ukai) at each size of QM_ICON_SIZES, as
# ${QM_ICON_DIR}/qmlaser-<size>.png. The program carries some of them as a Qt
# resource (":/qmlaser/qmlaser-<size>.png"), which main.cpp sets as the
# window's icon; the Linux package installs them all into the hicolor theme.
# Included by the top-level list.
set(QM_ICON_PYTHON /usr/bin/python3 CACHE FILEPATH "A Python with PIL (python3-pil) that draws the program's icon")
set(QM_ICON_DIR ${CMAKE_BINARY_DIR}/icon)
set(QM_ICON_SIZES 16 22 24 32 48 64 128 256)
set(qm_icon_script ${CMAKE_SOURCE_DIR}/packaging/icon/draw_icon.py)

if(NOT DEFINED QM_ICON_DRAWABLE)
  execute_process(COMMAND ${QM_ICON_PYTHON} -c "import PIL"
                  RESULT_VARIABLE qm_icon_pil OUTPUT_QUIET ERROR_QUIET)
  if(qm_icon_pil EQUAL 0)
    set(QM_ICON_DRAWABLE ON CACHE INTERNAL "")
  endif()
endif()
if(NOT QM_ICON_DRAWABLE)
  if(CMAKE_HOST_WIN32)
    # A native Windows build (not proven here) goes without it.
    message(WARNING "${QM_ICON_PYTHON} cannot import PIL: the window keeps Qt's default icon")
    return()
  endif()
  message(FATAL_ERROR "${QM_ICON_PYTHON} cannot import PIL: install python3-pil (script/packages.txt)")
endif()

set(QM_ICON_FILES)
foreach(size IN LISTS QM_ICON_SIZES)
  set(png ${QM_ICON_DIR}/qmlaser-${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_ICON_DIR}
    COMMAND ${QM_ICON_PYTHON} ${qm_icon_script} ${png} ${size}
    DEPENDS ${qm_icon_script}
    COMMENT "Program icon, ${size} px"
    VERBATIM)
  list(APPEND QM_ICON_FILES ${png})
endforeach()

# The window's icon: the sizes a title bar, a task bar and a switcher show
# (the two smallest drawn without the inner frame), and 256 px for the rest.
qt_add_resources(QmLaser program_icon
  PREFIX /qmlaser
  BASE ${QM_ICON_DIR}
  FILES ${QM_ICON_DIR}/qmlaser-16.png ${QM_ICON_DIR}/qmlaser-24.png ${QM_ICON_DIR}/qmlaser-32.png
        ${QM_ICON_DIR}/qmlaser-48.png ${QM_ICON_DIR}/qmlaser-256.png)
