# The Windows package: the folder a shop copies as it is (the program, the
# encoder library beside it, qmwire, the Qt DLLs with the platform plugin and
# the styles, the compiler's runtime DLLs, all stripped), and the installer
# made from that folder with NSIS; the program's icon in the program's
# resources and on the installer. Included by the top-level list on Windows
# (MinGW), after the QmLaser target.
set(QM_SHOP_FOLDER ${CMAKE_BINARY_DIR}/QmLaser CACHE PATH "Where the Windows shop folder is made")
set(QM_INSTALLER ${CMAKE_BINARY_DIR}/QmLaser-${PROJECT_VERSION}-setup.exe)

# The program's icon, drawn at build time with Debian's Python (which has
# PIL, python3-pil), into QmLaser.exe's resources and onto the installer.
set(QM_ICON_PYTHON /usr/bin/python3 CACHE FILEPATH "A Python 3 with PIL, to draw the program's icon")
set(qm_icon_dir ${CMAKE_BINARY_DIR}/icon)
set(QM_ICON ${qm_icon_dir}/QmLaser.ico)
add_custom_command(
  OUTPUT ${QM_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${qm_icon_dir}
  COMMAND ${QM_ICON_PYTHON} ${CMAKE_SOURCE_DIR}/packaging/icon/draw_icon.py ${QM_ICON}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/icon/draw_icon.py
  COMMENT "The program's icon ${QM_ICON}"
  VERBATIM)
enable_language(RC)
set(qm_icon_rc ${CMAKE_SOURCE_DIR}/packaging/windows/QmLaser.rc)
target_sources(QmLaser PRIVATE ${qm_icon_rc} ${QM_ICON})
set_source_files_properties(${qm_icon_rc} PROPERTIES INCLUDE_DIRECTORIES ${qm_icon_dir} OBJECT_DEPENDS ${QM_ICON})

find_program(QM_OBJDUMP NAMES ${CMAKE_CXX_COMPILER_TARGET}-objdump x86_64-w64-mingw32-objdump objdump REQUIRED)
find_program(QM_MAKENSIS makensis)

# Where the DLLs that the programs import are found: Qt's own, then the
# compiler's runtime. Anything else they import is Windows' own.
get_filename_component(qm_compiler_dir ${CMAKE_CXX_COMPILER} DIRECTORY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE qm_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                OUTPUT_VARIABLE qm_winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(qm_libstdcxx_dir ${qm_libstdcxx} DIRECTORY)
get_filename_component(qm_winpthread_dir ${qm_winpthread} DIRECTORY)
get_target_property(qm_qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qm_qt_bin_dir ${qm_qt_core_dll} DIRECTORY)

add_custom_command(
  OUTPUT ${QM_SHOP_FOLDER}/QmLaser.exe
  COMMAND ${CMAKE_COMMAND}
          -DOUT=${QM_SHOP_FOLDER}
          "-DPROGRAMS=$<TARGET_FILE:QmLaser>;$<TARGET_FILE:QmParam>;$<TARGET_FILE:qmwire>"
          "-DPLUGINS=platforms=$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>;styles=$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>"
          "-DSEARCH=${qm_qt_bin_dir};${qm_libstdcxx_dir};${qm_winpthread_dir}"
          -DOBJDUMP=${QM_OBJDUMP} -DSTRIP=${CMAKE_STRIP}
          -P ${CMAKE_SOURCE_DIR}/cmake/make_shop_folder.cmake
  DEPENDS QmLaser QmParam qmwire ${CMAKE_SOURCE_DIR}/cmake/make_shop_folder.cmake
  COMMENT "Windows shop folder ${QM_SHOP_FOLDER}"
  VERBATIM)
add_custom_target(shop_folder ALL DEPENDS ${QM_SHOP_FOLDER}/QmLaser.exe)

if(QM_MAKENSIS)
  add_custom_command(
    OUTPUT ${QM_INSTALLER}
    COMMAND ${QM_MAKENSIS} -V2 -INPUTCHARSET UTF8
            -DVERSION=${PROJECT_VERSION} -DSHOP_FOLDER=${QM_SHOP_FOLDER} -DICON=${QM_ICON}
            -DOUTFILE=${QM_INSTALLER} ${CMAKE_SOURCE_DIR}/cmake/QmLaser.nsi
    DEPENDS shop_folder ${QM_SHOP_FOLDER}/QmLaser.exe ${QM_ICON} ${CMAKE_SOURCE_DIR}/cmake/QmLaser.nsi
    COMMENT "Windows installer ${QM_INSTALLER}"
    VERBATIM)
  add_custom_target(installer ALL DEPENDS ${QM_INSTALLER})
endif()
