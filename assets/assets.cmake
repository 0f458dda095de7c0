# Pictures of the program. Each SVG source is rendered at its own pixel size during the build
# by a small host tool into raw pixels (.argb), compiled uncompressed into quelmar_core and read
# through platform/artwork.h: at start-up the program shows its pictures straight from its own
# image, with nothing to parse, draw or decode. The same tool renders the start-up picture pubm.bmp next to the program and
# the desktop icons into icons/hicolor/<n>x<n>/apps/quelmar.png.

# The renderer runs during the build; a sanitized build must not fail on leaks inside Qt.
add_executable(quelmar_render_asset assets/render_asset.cpp)
target_link_libraries(quelmar_render_asset PRIVATE Qt6::Gui Qt6::Svg)
set(_quelmar_render ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:quelmar_render_asset>)
set(_quelmar_src ${CMAKE_CURRENT_SOURCE_DIR}/assets)
set(_quelmar_out ${PROJECT_BINARY_DIR}/artwork)

# Renders assets/<svg>.svg into `out` (extra arguments: the size).
function(_quelmar_render_one out svg comment)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${_quelmar_render} ${_quelmar_src}/${svg}.svg ${out} ${ARGN}
    DEPENDS quelmar_render_asset ${_quelmar_src}/${svg}.svg
    COMMENT "${comment}"
    VERBATIM)
endfunction()

# Still pictures at their own size. The names and the frame count are those platform/artwork.cpp
# reads; keep them in step.
set(QUELMAR_ARTWORK
  background scan next prev save stop drive delete fullscreen editor info quelmar help about)
set(_quelmar_artwork_files)
foreach(_name IN LISTS QUELMAR_ARTWORK)
  _quelmar_render_one(${_quelmar_out}/${_name}.argb ${_name} "Rendering the picture ${_name}")
  list(APPEND _quelmar_artwork_files ${_quelmar_out}/${_name}.argb)
endforeach()

# The search animation, eight frames.
set(_quelmar_search_frames)
foreach(_k RANGE 7)
  list(APPEND _quelmar_search_frames ${_quelmar_out}/search-${_k}.argb)
endforeach()
add_custom_command(
  OUTPUT ${_quelmar_search_frames}
  COMMAND ${_quelmar_render} --search-frames ${_quelmar_src}/search.svg ${_quelmar_out}/search-%1.argb
  DEPENDS quelmar_render_asset ${_quelmar_src}/search.svg
  COMMENT "Rendering the search animation"
  VERBATIM)
list(APPEND _quelmar_artwork_files ${_quelmar_search_frames})

# The program's icon at the sizes a window icon is asked for (those of appIcon()).
set(QUELMAR_APP_ICON_SIZES 16 22 24 32 48 64 128 256)
foreach(_side IN LISTS QUELMAR_APP_ICON_SIZES)
  _quelmar_render_one(${_quelmar_out}/quelmar-${_side}.argb quelmar "Rendering the ${_side} px window icon"
    ${_side}x${_side})
  list(APPEND _quelmar_artwork_files ${_quelmar_out}/quelmar-${_side}.argb)
endforeach()

qt_add_resources(quelmar_core "quelmar_assets"
  PREFIX "/assets"
  BASE ${_quelmar_out}
  OPTIONS --no-compress
  FILES ${_quelmar_artwork_files})

_quelmar_render_one(${PROJECT_BINARY_DIR}/pubm.bmp pubm "Rendering the start-up picture pubm.bmp")
add_custom_target(quelmar_pubm ALL DEPENDS ${PROJECT_BINARY_DIR}/pubm.bmp)

# The desktop icons (installed by cmake/install.cmake).
set(QUELMAR_ICON_SIZES 16 32 48 64 128 256)
set(_quelmar_icon_files)
foreach(_side IN LISTS QUELMAR_ICON_SIZES)
  set(_png ${PROJECT_BINARY_DIR}/icons/hicolor/${_side}x${_side}/apps/quelmar.png)
  _quelmar_render_one(${_png} quelmar "Rendering the ${_side} px icon" ${_side}x${_side})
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
    target_compile_definitions(tst_artwork PRIVATE QUELMAR_ASSETS_OUT="${PROJECT_BINARY_DIR}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _quelmar_assets_late)
