# The Windows package: the folder a shop copies as it is (the program, the
# encoder library beside it, qmwire, the Qt DLLs with the platform plugin and
# the styles, the compiler's runtime DLLs, all stripped), and the installer
# made from that folder with NSIS. Included by the top-level list on Windows.
set(QM_SHOP_FOLDER ${CMAKE_BINARY_DIR}/QmLaser CACHE PATH "Where the Windows shop folder is made")
set(QM_INSTALLER ${CMAKE_BINARY_DIR}/QmLaser-${PROJECT_VERSION}-setup.exe)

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
            -DVERSION=${PROJECT_VERSION} -DSHOP_FOLDER=${QM_SHOP_FOLDER} -DOUTFILE=${QM_INSTALLER}
            ${CMAKE_SOURCE_DIR}/cmake/QmLaser.nsi
    DEPENDS shop_folder ${QM_SHOP_FOLDER}/QmLaser.exe ${CMAKE_SOURCE_DIR}/cmake/QmLaser.nsi
    COMMENT "Windows installer ${QM_INSTALLER}"
    VERBATIM)
  add_custom_target(installer ALL DEPENDS ${QM_INSTALLER})
endif()
