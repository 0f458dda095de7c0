# Pictures of the program. The SVG sources are compiled into quelmar_core (read through
# platform/artwork.h); a small host tool renders the start-up picture pubm.bmp next to the
# program and the desktop icons into icons/hicolor/<n>x<n>/apps/quelmar.png.

set(QUELMAR_ARTWORK
  background scan next prev save stop drive delete fullscreen editor info
  quelmar help search about)
set(_quelmar_artwork_files)
foreach(_name IN LISTS QUELMAR_ARTWORK)
  list(APPEND _quelmar_artwork_files assets/${_name}.svg)
endforeach()
qt_add_resources(quelmar_core "quelmar_assets"
  PREFIX "/assets"
  BASE assets
  FILES ${_quelmar_artwork_files})

# The renderer runs during the build; a sanitized build must not fail on leaks inside Qt.
add_executable(quelmar_render_asset assets/render_asset.cpp)
target_link_libraries(quelmar_render_asset PRIVATE Qt6::Gui Qt6::Svg)
set(_quelmar_render ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:quelmar_render_asset>)

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/pubm.bmp
  COMMAND ${_quelmar_render} ${CMAKE_CURRENT_SOURCE_DIR}/assets/pubm.svg ${CMAKE_BINARY_DIR}/pubm.bmp
  DEPENDS quelmar_render_asset ${CMAKE_CURRENT_SOURCE_DIR}/assets/pubm.svg
  COMMENT "Rendering the start-up picture pubm.bmp"
  VERBATIM)
add_custom_target(quelmar_pubm ALL DEPENDS ${CMAKE_BINARY_DIR}/pubm.bmp)

set(QUELMAR_ICON_SIZES 16 32 48 64 128 256)
set(_quelmar_icon_files)
foreach(_side IN LISTS QUELMAR_ICON_SIZES)
  set(_png ${CMAKE_BINARY_DIR}/icons/hicolor/${_side}x${_side}/apps/quelmar.png)
  add_custom_command(
    OUTPUT ${_png}
    COMMAND ${_quelmar_render} ${CMAKE_CURRENT_SOURCE_DIR}/assets/quelmar.svg ${_png} ${_side}x${_side}
    DEPENDS quelmar_render_asset ${CMAKE_CURRENT_SOURCE_DIR}/assets/quelmar.svg
    COMMENT "Rendering the ${_side} px icon"
    VERBATIM)
  list(APPEND _quelmar_icon_files ${_png})
endforeach()
add_custom_target(quelmar_icons ALL DEPENDS ${_quelmar_icon_files})

# The program and the artwork test are defined after this file: tie them to the rendered
# files once the whole tree is read.
function(_quelmar_assets_late)
  if(TARGET quelmar)
    add_dependencies(quelmar quelmar_pubm quelmar_icons)
  endif()
  if(TARGET tst_artwork)
    add_dependencies(tst_artwork quelmar_pubm quelmar_icons)
    target_compile_definitions(tst_artwork PRIVATE QUELMAR_ASSETS_OUT="${CMAKE_BINARY_DIR}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _quelmar_assets_late)
