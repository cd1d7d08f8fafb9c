# Installation as a desktop program (GNUInstallDirs) and the Debian package (CPack).
# Included at the end of the top-level CMakeLists.txt, once every target exists.
#
#   cmake --install build --prefix P     the programs, data, desktop entry, icon, manuals, docs
#   cd build && cpack -G DEB             heightmapped-terrain_<version>_<arch>.deb
include(GNUInstallDirs)

# Nothing installed may carry a path of this machine: the compiler writes source and build
# paths into the debug information and into __FILE__, so both are mapped to relative names.
# The build folder comes second: GCC applies the last matching map, and the build folder may lie
# inside the source folder.
get_property(terrain_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
foreach(target IN LISTS terrain_targets)
  get_target_property(target_type ${target} TYPE)
  if(target_type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    target_compile_options(${target} PRIVATE
      "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
      "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
  endif()
endforeach()

set(TERRAIN_PACKAGE_NAME heightmapped-terrain)
set(TERRAIN_PACKAGE_MAINTAINER "the Heightmapped Terrain authors <heightmapped-terrain@example.org>")
# The programs find their data as ../share/heightmapped-terrain/ from their own folder, so the
# data goes under DATADIR (share by default) beside BINDIR (bin).
set(terrain_data_destination ${CMAKE_INSTALL_DATADIR}/${TERRAIN_PACKAGE_NAME})
set(terrain_doc_destination ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TERRAIN_PACKAGE_NAME})
set(terrain_icon_size 128)
set(terrain_icon ${CMAKE_BINARY_DIR}/packaging/${TERRAIN_PACKAGE_NAME}.png)

# The icon: the default scene's texture, shrunk, made in the build folder from the default data.
add_custom_command(OUTPUT ${terrain_icon}
  COMMAND make-icon ${terrain_icon} ${terrain_icon_size}
  DEPENDS make-icon make-default-data
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Making the desktop icon from the terrain texture"
  VERBATIM)
add_custom_target(desktop-icon ALL DEPENDS ${terrain_icon})
add_dependencies(desktop-icon default-data)

# Manual pages and the Debian changelog carry the project's version.
foreach(page terrain-viewer terrain-texgen)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${page}.1.in ${CMAKE_BINARY_DIR}/packaging/${page}.1 @ONLY)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
# Debian policy: the changelog compressed with gzip -9n (no name, no time stamp), so the bytes
# are the same on every build.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
execute_process(COMMAND ${GZIP_EXECUTABLE} -9nc ${CMAKE_BINARY_DIR}/packaging/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                RESULT_VARIABLE gzip_status)
if(NOT gzip_status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the changelog")
endif()

install(TARGETS terrain-viewer terrain-texgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The elevation data module, found by the programs as ../lib/heightmapped-terrain/ from their own
# folder (kInstalledElevationModuleFolder, terrain/elevation_module.h): a private module, so not
# under LIBDIR's multiarch folder and not executable. dpkg-shlibdeps scans it for GDAL's package.
install(TARGETS heightmapped-terrain-gdal LIBRARY DESTINATION lib/${TERRAIN_PACKAGE_NAME}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES "${CMAKE_BINARY_DIR}/heightmap/Four Big Mountains.tga"
        DESTINATION ${terrain_data_destination}/heightmap)
install(FILES ${CMAKE_BINARY_DIR}/textures/steep.bmp ${CMAKE_BINARY_DIR}/textures/rock.bmp
              ${CMAKE_BINARY_DIR}/textures/grass.bmp ${CMAKE_BINARY_DIR}/textures/liquid_water.bmp
        DESTINATION ${terrain_data_destination}/textures)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${TERRAIN_PACKAGE_NAME}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${terrain_icon}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${terrain_icon_size}x${terrain_icon_size}/apps)
install(FILES ${CMAKE_BINARY_DIR}/packaging/terrain-viewer.1 ${CMAKE_BINARY_DIR}/packaging/terrain-texgen.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The copyright file holds the licence's text, in Debian's machine-readable format.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
              ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${terrain_doc_destination})
# The pictures the README shows, at the same relative paths beside it, so that its links hold in
# the installed copy; read from the README's own image links, so a new picture comes along.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
file(READ ${CMAKE_SOURCE_DIR}/README.md terrain_readme)
string(REGEX MATCHALL "!\\[[^]]*\\]\\(docs/[^)]+\\)" terrain_readme_pictures "${terrain_readme}")
foreach(link IN LISTS terrain_readme_pictures)
  string(REGEX REPLACE "^.*\\((docs/[^)]+)\\)$" "\\1" picture "${link}")
  get_filename_component(picture_folder ${picture} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${picture} DESTINATION ${terrain_doc_destination}/${picture_folder})
endforeach()

# The Debian package. Depends is computed by dpkg-shlibdeps (dpkg-dev) from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TERRAIN_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "the Heightmapped Terrain authors")
set(CPACK_PACKAGE_CONTACT ${TERRAIN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive OpenGL viewer of heightmapped terrain")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Builds a lit, textured landscape from a heightmap image (TGA or PNG), places\n"
  "an animated sheet of water in it and lets you fly or walk over it with the\n"
  "arrow keys and the mouse. The landscape's texture is synthesised at start-up\n"
  "from height and slope rules and tiled images. Includes a default scene of\n"
  "four mountains and a lake, started from the desktop menu, and terrain-texgen,\n"
  "which writes the texture without a window.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TERRAIN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Debian policy wants the manual pages compressed; cmake --install leaves them plain.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/compress-manual-pages.cmake)
include(CPack)

# Tests of the installed tree and the package: cmake --install into a temporary prefix, cpack
# into a temporary folder, the extracted package's programs run under a private X server.
# Not in sanitizer or fuzz builds: their instrumentation keeps the source paths for its reports,
# and such a build is never what gets installed.
if(Python3_Interpreter_FOUND AND NOT TERRAIN_SANITIZE AND NOT TERRAIN_FUZZ)
  add_test(NAME install.package
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/install/test_install.py
                   --build-dir ${CMAKE_BINARY_DIR}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/install)
  set_tests_properties(install.package PROPERTIES
    TIMEOUT 900 LABELS install RESOURCE_LOCK xserver SKIP_RETURN_CODE 77
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;PYTHONUNBUFFERED=1;TERRAIN_CMAKE=${CMAKE_COMMAND};TERRAIN_CPACK=${CMAKE_CPACK_COMMAND}")
endif()
